// Entry classes of the built-in function table, one per kind of node that a call makes.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

class codegen;

typedef double (*math_fn)(double);
// Emits a one-argument function inline; its argument is the top operand.
typedef void (*inline_emitter)(codegen& cg);
// Called with the address of the first of one 8-byte slot per argument (cdecl).
typedef double (*plugin_fn)(const double* slots);

// A math function called with its argument.
class builtin_1arg : public builtin {
public:
    builtin_1arg(const char* name, math_fn fn) : builtin(name, 1, 1), fn(fn) {}
    enode* create(std::vector<eholder>& args, int start, int end) const override;

    math_fn fn;
};

// A math function that generated code computes inline.
class builtin_inline1 : public builtin {
public:
    builtin_inline1(const char* name, math_fn fn, inline_emitter emit) : builtin(name, 1, 1), fn(fn), emit(emit) {}
    enode* create(std::vector<eholder>& args, int start, int end) const override;

    math_fn fn;
    inline_emitter emit;
};

// A function of argument slots: the array functions and every plug-in function.
class builtin_plugin : public builtin {
public:
    builtin_plugin(const char* name, int min_args, int max_args, plugin_fn fn, uint32_t mask)
        : builtin(name, min_args, max_args), fn(fn), mask(mask) {}
    enode* create(std::vector<eholder>& args, int start, int end) const override;

    plugin_fn fn;
    uint32_t mask;  // bit i set: argument i is a whole array
};

// qpop (partial 0) and qpops (partial 1).
class builtin_qpop : public builtin {
public:
    builtin_qpop(const char* name, unsigned char partial) : builtin(name, 3, 3), partial(partial) {}
    enode* create(std::vector<eholder>& args, int start, int end) const override;

    unsigned char partial;
};

#define VELMORA_BUILTIN(name)                                                        \
    class name : public builtin {                                                    \
    public:                                                                          \
        using builtin::builtin;                                                      \
        enode* create(std::vector<eholder>& args, int start, int end) const override;      \
    };

VELMORA_BUILTIN(builtin_min)
VELMORA_BUILTIN(builtin_max)
VELMORA_BUILTIN(builtin_sum)
VELMORA_BUILTIN(builtin_mean)
VELMORA_BUILTIN(builtin_init)
VELMORA_BUILTIN(builtin_random)
VELMORA_BUILTIN(builtin_normal)
VELMORA_BUILTIN(builtin_binomial)
VELMORA_BUILTIN(builtin_poisson)
VELMORA_BUILTIN(builtin_delay)
VELMORA_BUILTIN(builtin_mod)
VELMORA_BUILTIN(builtin_netflow)
VELMORA_BUILTIN(builtin_pi)
VELMORA_BUILTIN(builtin_pulse)
VELMORA_BUILTIN(builtin_squarepulse)
VELMORA_BUILTIN(builtin_step)
VELMORA_BUILTIN(builtin_switch)
VELMORA_BUILTIN(builtin_stepsize)
VELMORA_BUILTIN(builtin_conveyor)
VELMORA_BUILTIN(builtin_oven)
VELMORA_BUILTIN(builtin_queue)
VELMORA_BUILTIN(builtin_maxinflow)
VELMORA_BUILTIN(builtin_outflow)
VELMORA_BUILTIN(builtin_ostate)
#undef VELMORA_BUILTIN

// Inline emitters of the builtin_inline1 entries (code generation).
namespace inline1 {
void emit_abs(codegen& cg);
void emit_arctan(codegen& cg);
void emit_cos(codegen& cg);
void emit_exp(codegen& cg);
void emit_int(codegen& cg);
void emit_log10(codegen& cg);
void emit_logn(codegen& cg);
void emit_round(codegen& cg);
void emit_sin(codegen& cg);
void emit_sqrt(codegen& cg);
void emit_tan(codegen& cg);
}
