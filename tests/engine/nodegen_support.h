// Running the generated code of one node against a compiled model's data block, beside its interpreted value.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "codegen.h"
#include "compile_support.h"
#include "engine/model.h"

namespace nodegen_support {

using namespace x86;

const double nan_v = std::numeric_limits<double>::quiet_NaN();
const double inf_v = std::numeric_limits<double>::infinity();

inline uint64_t bits_of(const double& v)  // by reference: a double passed by value may pass the x87
{
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

inline bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); }

struct x87_env {
    uint16_t control, r0, status, r1, tag, r2;
    uint32_t rest[4];
};

inline x87_env read_env()
{
    x87_env e;
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "+m"(e));
    return e;
}

inline void clear_status() { __asm__ volatile("fnclex"); }

// void f(data block, double* out): the prologue of a model function, then `body`, which
// leaves one operand that is stored to out (or, without a result, nothing).
class node_fn {
public:
    explicit node_fn(const std::function<void(codegen&)>& body, bool trial = false, bool result = true)
    {
        cg.trial = trial;
        cg.push_reg(ebx);
        cg.push_reg(ebp);
        cg.push_reg(esi);
        cg.push_reg(edi);
        cg.load_arg(ebp, 0);
        start = cg.code_size();
        body(cg);
        end = cg.code_size();
        if (result) {
            cg.load_arg(ebx, 4);
            cg.store(ebx, 0);
        }
        cg.pop_reg(edi);
        cg.pop_reg(esi);
        cg.pop_reg(ebp);
        cg.pop_reg(ebx);
        mc = cg.finish();
    }

    // Runs it; the x87 stack must be empty and the control word unchanged afterwards.
    double run(data_header* data)
    {
        double out = -12345;
        clear_status();
        mc->function<void (*)(data_header*, double*)>()(data, &out);
        x87_env e = read_env();
        EXPECT_EQ(e.tag, 0xFFFF) << "x87 registers left in use";
        EXPECT_EQ(e.control & 0x1F3F, 0x023F) << "control word changed";
        EXPECT_EQ(e.status & 0x40, 0) << "x87 stack fault";
        status = e.status;
        return out;
    }

    // The code bytes that the body emitted.
    std::vector<uint8_t> body_bytes() const
    {
        return std::vector<uint8_t>(mc->entry() + start, mc->entry() + end);
    }

    bool raised_invalid() const { return status & 1; }
    bool raised_zero_divide() const { return status & 4; }

    codegen cg;
    std::unique_ptr<machine_code> mc;
    int start = 0;
    int end = 0;
    uint16_t status = 0;

};

// The code of one node, run.
inline double run_node(model& m, enode* e, bool trial = false)
{
    node_fn f([e](codegen& cg) { e->gen_code(cg); }, trial);
    return f.run(m.data);
}

inline scalar_slot* slot(model& m, const std::string& name)
{
    return reinterpret_cast<scalar_slot*>(compile_support::sym(m, name).slot());
}

inline array_header* header(model& m, const std::string& name)
{
    return reinterpret_cast<array_header*>(compile_support::sym(m, name).slot());
}

inline enode* definition(model& m, const std::string& name) { return compile_support::sym(m, name).definition(); }

// opcode, ModRM for [EBP + d] with reg, displacement (8 or 32 bits).
inline std::vector<uint8_t> ebp_op(std::vector<uint8_t> opcode, int reg, int32_t d)
{
    const bool short_form = d >= -128 && d <= 127;
    opcode.push_back(static_cast<uint8_t>((short_form ? 0x45 : 0x85) | reg << 3));
    for (int k = 0; k < (short_form ? 1 : 4); ++k)
        opcode.push_back(static_cast<uint8_t>(static_cast<uint32_t>(d) >> 8 * k));
    return opcode;
}

inline std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::vector<uint8_t> le32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

inline std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace nodegen_support

namespace nodegen_support {

using compile_support::walk_part;

}  // namespace nodegen_support
