// Nodes of the built-in functions: math, arrays, reductions, random deviates, delay, stock elements, time patterns.
#pragma once

#include <cstdint>
#include <vector>

#include "bfentry.h"
#include "engine/enode.h"
#include "placeholder.h"
#include "pnode.h"

// ---- Math, arrays and reductions (netflow has a node of its own, netflow.h)

// A math function of its argument.
class fnode_1arg : public f1node {
public:
    fnode_1arg(eholder a, math_fn fn, int start, int length) : f1node(std::move(a), start, length), fn(fn) {}
    double eval() override;
    void gen_code(codegen& cg) override;

    math_fn fn;
};

// A math function that generated code computes inline.
class fnode_inline1 : public fnode_1arg {
public:
    fnode_inline1(eholder a, math_fn fn, inline_emitter emit, int start, int length)
        : fnode_1arg(std::move(a), fn, start, length), emit(emit) {}
    void gen_code(codegen& cg) override;

    inline_emitter emit;
};

// A function of 8-byte argument slots: the array functions and the plug-in functions.
// Argument i is a whole array (x[*]) when bit i of the mask is set.
class fnode_plugin : public fvnode {
public:
    fnode_plugin(std::vector<eholder> args, plugin_fn fn, uint32_t mask, int start, int length);
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    double eval() override;
    void gen_code(codegen& cg) override;

    bool is_array_arg(size_t i) const { return i < 32 && ((mask >> i) & 1u); }

    plugin_fn fn;
    uint32_t mask;
    std::vector<symbol*> arrays;   // per argument, the array symbol of a whole-array argument
};

// min, max, sum and mean of their arguments, left to right.
#define VELMORA_REDUCTION_NODE(name)                                                \
    class name : public fvnode {                                                    \
    public:                                                                         \
        name(std::vector<eholder> args, int start, int length)                      \
            : fvnode(std::move(args), start, length) {}                             \
        double eval() override;                                                     \
        void gen_code(codegen& cg) override;                                        \
    };
VELMORA_REDUCTION_NODE(fnode_min)
VELMORA_REDUCTION_NODE(fnode_max)
VELMORA_REDUCTION_NODE(fnode_sum)
VELMORA_REDUCTION_NODE(fnode_mean)
#undef VELMORA_REDUCTION_NODE

// mod(a, b): the floating remainder with the sign of a.
class fnode_mod : public f2node {
public:
    fnode_mod(eholder a, eholder b, int start, int length) : f2node(std::move(a), std::move(b), start, length) {}
    double eval() override;
    void gen_code(codegen& cg) override;
};

class fnode_pi : public fnode {
public:
    fnode_pi(int start, int length) : fnode(start, length) {}
    void resolve(model*, std::vector<symbol*>*, std::vector<fpnode*>*, symbol*) override {}
    bool collect_deps(std::vector<symbol*>&) override { return false; }
    void collect_refs(std::vector<inode*>&) override {}
    double eval() override;
    void gen_code(codegen& cg) override;
};

// The size of the step being taken (0 while the run initialises).
class fnode_stepsize : public fnode {
public:
    fnode_stepsize(int start, int length) : fnode(start, length), m(nullptr) {}
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>&) override { return true; }
    void collect_refs(std::vector<inode*>&) override {}
    double eval() override;
    void gen_code(codegen& cg) override;

    model* m;
};

// init(x): x's value at the start of the run, kept per element.
class fnode_init : public fpanode {
public:
    fnode_init(std::vector<eholder>& args, int start, int length);
    // Fixed for the whole run: no dependency, no state that changes.
    bool collect_deps(std::vector<symbol*>&) override { return false; }
};

// ---- Random deviates: one generator per element, one draw per step

#define VELMORA_RANDOM_NODE(name)                                                   \
    class name : public fpanode {                                                   \
    public:                                                                         \
        name(std::vector<eholder>& args, int start, int length);                    \
    };
VELMORA_RANDOM_NODE(fnode_random)
VELMORA_RANDOM_NODE(fnode_normal)
VELMORA_RANDOM_NODE(fnode_binomial)
VELMORA_RANDOM_NODE(fnode_poisson)
#undef VELMORA_RANDOM_NODE

// ---- delay(x, d [, i])

// Step arguments x and TIME; init arguments d, i (or x again, not owned) and TIME (not owned).
class fnode_delay : public fpanode {
public:
    fnode_delay(std::vector<eholder>& args, int start, int length);
};

// ---- Conveyors and ovens

// The element state with its initialisation (capacity, DT); a conveyor frees its due list.
class fnode_conveyor_init : public fpanode {
public:
    fnode_conveyor_init(std::vector<eholder>& init_args, int start, int length);
};
class fnode_oven_init : public fpanode {
public:
    fnode_oven_init(std::vector<eholder>& init_args, int start, int length);
};

// The step over the init part's records: (input, transit time, TIME) or (input, cook time,
// fill time, TIME). Its value is the element's net flow.
class fnode_conveyor_flow : public fpanode {
public:
    fnode_conveyor_flow(fnode_conveyor_init* state, std::vector<eholder>& step_args, int start, int length);
};
class fnode_oven_flow : public fpanode {
public:
    fnode_oven_flow(fnode_oven_init* state, std::vector<eholder>& step_args, int start, int length);
};

// CONVEYOR(...) and OVEN(...) until the definition takes the two parts out.
class fnode_conveyor : public fnode_placeholder {
public:
    fnode_conveyor(eholder init, eholder flow, int start, int length);
};
class fnode_oven : public fnode_placeholder {
public:
    fnode_oven(eholder init, eholder flow, int start, int length);
};

// Queries of a conveyor or oven element: (element, TIME).
class fnode_maxinflow : public fpbnode {
public:
    fnode_maxinflow(std::vector<eholder>& args, int start, int length) : fpbnode(start, length, args) {}
    fp_query check_arg(fpanode* target, enode* arg) override;
};
class fnode_outflow : public fpbnode {
public:
    fnode_outflow(std::vector<eholder>& args, int start, int length) : fpbnode(start, length, args) {}
    fp_query check_arg(fpanode* target, enode* arg) override;
};
class fnode_ostate : public fpbnode {
public:
    fnode_ostate(std::vector<eholder>& args, int start, int length) : fpbnode(start, length, args) {}
    fp_query check_arg(fpanode* target, enode* arg) override;
};

// ---- Queues

// The queue element: every input a step argument (variadic), DT its init argument.
class fnode_queue_expr : public fpanode {
public:
    fnode_queue_expr(std::vector<eholder>& inputs, int start, int length);
};

// QUEUE(...) until the definition takes the part out.
class fnode_queue : public fnode_placeholder {
public:
    fnode_queue(eholder part, int start, int length);
};

// qpop(x, n, m) (partial 0) and qpops(x, n, m) (partial 1).
class fnode_qpop : public fpbnode {
public:
    fnode_qpop(std::vector<eholder>& args, unsigned char partial, int start, int length)
        : fpbnode(start, length, args), partial(partial) {}
    fp_query check_arg(fpanode* target, enode* arg) override;

    unsigned char partial;
};

// ---- Time patterns; each reads TIME through a hidden reference to the system symbol

class fnode_step : public f2node {
public:
    fnode_step(eholder h, eholder t, int start, int length);
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    double eval() override;
    void gen_code(codegen& cg) override;

    eholder time;
};

class fnode_squarepulse : public f2node {
public:
    fnode_squarepulse(eholder t, eholder d, int start, int length);
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    double eval() override;
    void gen_code(codegen& cg) override;

    eholder time;
};

class fnode_pulse : public f3node {
public:
    fnode_pulse(eholder v, eholder f, eholder r, int start, int length);
    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    double eval() override;
    void gen_code(codegen& cg) override;

    eholder time;
    model* m;
};
