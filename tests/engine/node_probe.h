// Test nodes that record how the tree walks them, and helpers to parse and evaluate text.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/enode.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

// A leaf with a fixed value that counts evaluations, walks and its own destruction.
class probe : public enode {
public:
    explicit probe(double value, int start = -1, int length = 0, bool stateful = false)
        : enode(start, length), value(value), stateful(stateful) {}
    ~probe() override { ++destroyed; }

    void resolve(model*, std::vector<symbol*>*, std::vector<fpnode*>*, symbol*) override { ++resolves; }
    bool collect_deps(std::vector<symbol*>& deps) override
    {
        deps.push_back(reinterpret_cast<symbol*>(this));
        return stateful;
    }
    void collect_refs(std::vector<inode*>&) override {}
    double eval() override
    {
        ++evals;
        return value;
    }
    void gen_code(codegen&) override {}

    double value;
    bool stateful;
    int evals = 0;
    int resolves = 0;
    static inline int destroyed = 0;
};

// Parses one expression of src with the given loop-index count; the whole text must be used.
inline eholder parse_text(const std::string& src, int loop_indices = 0, const tokenizer::locale* loc = nullptr)
{
    std::istringstream in(src);
    tokenizer tz(in, 0, loc);
    parser p(&tz, false, loop_indices);
    eholder tree(p.parse_expr());
    EXPECT_EQ(tz[0].kind, TK_EOF) << "trailing text in «" << src << "»";
    return tree;
}

// Parses, resolves without a model and evaluates.
inline double eval_text(const std::string& src)
{
    eholder tree = parse_text(src);
    tree->resolve(nullptr, nullptr, nullptr, nullptr);
    return tree->eval();
}

struct place_error {
    std::string message;
    int start;
    int length;
};

inline bool operator==(const place_error& a, const place_error& b)
{
    return a.message == b.message && a.start == b.start && a.length == b.length;
}

inline std::ostream& operator<<(std::ostream& o, const place_error& e)
{
    return o << "\"" << e.message << "\" (" << e.start << "," << e.length << ")";
}

// The positioned error that parsing src gives; a message of "no error" when there is none.
inline place_error parse_error(const std::string& src, int loop_indices = 0, const tokenizer::locale* loc = nullptr)
{
    try {
        std::istringstream in(src);
        tokenizer tz(in, 0, loc);
        parser p(&tz, false, loop_indices);
        eholder tree(p.parse_expr());
    } catch (const xerr_parse& e) {
        return {e.what(), e.start, e.length};
    }
    return {"no error", -1, -1};
}

// The positioned error that resolving src without a model gives.
inline place_error resolve_error(const std::string& src, int loop_indices = 0)
{
    eholder tree = parse_text(src, loop_indices);
    try {
        tree->resolve(nullptr, nullptr, nullptr, nullptr);
    } catch (const xerr_parse& e) {
        return {e.what(), e.start, e.length};
    }
    return {"no error", -1, -1};
}
