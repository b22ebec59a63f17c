// Recursive-descent parser of expressions and statements.
#pragma once

#include <string>
#include <vector>

#include "engine/enode.h"

class tokenizer;

// Statement kinds, which the program reads. ORDER STMT: the kind bits table in compiler/symbol.cpp
// is indexed by them.
enum stmt_kind {
    ST_NONE = 0,
    ST_PLAIN = 1,
    ST_INIT = 2,
    ST_RATE = 3,
    ST_NEXT = 4,
    ST_GUESS = 5,
    ST_ROOTI = 6,
    ST_ROOTS = 7,
    ST_LIMIT_GE = 8,
    ST_LIMIT_LE = 9,
    ST_DISPLAY = 10,
    ST_METHOD = 11,
    ST_RENAME = 12,
};

// One entry between the brackets of a left side; upper is empty for a single index.
struct index_range {
    eholder lower;
    eholder upper;
};

struct lhs_name {
    std::string name;
    int start = 0;
    int length = 0;
    std::vector<index_range> ranges;
};

struct statement {
    int kind = ST_NONE;
    lhs_name lhs;
    eholder expr;  // right-hand side; for RENAME the new name as a scalar reference

    void clear();
};

class parser {
public:
    // Single expressions are parsed with {tokenizer, 0, 0}.
    parser(tokenizer* tz, bool in_display = false, int loop_index_count = 0)
        : tz(tz), in_display(in_display), loop_index_count(loop_index_count) {}

    // One top-level expression from the current token; trailing tokens are left unread.
    enode* parse_expr();
    // One statement into an empty record.
    void parse_statement(statement& st);

    tokenizer* tz;
    unsigned char in_display;
    int loop_index_count;
};
