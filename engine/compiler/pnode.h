// Nodes with per-run state: the stateful base, element queries, graph and dataset lookups.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/enode.h"
#include "engine/gencall.h"
#include "engine/rcobj.h"
#include "engine/xydataset.h"

class ModelClient;
struct array_header;

// Second base of every node with per-run state; nodes register it in the persistent-node
// list that resolve hands them, and the run-time prepares it at the start of every run.
// Virtual operations: prepare, gen_init_code.
class fpnode {
public:
    // Makes the per-run state ready for n elements.
    virtual void prepare(int n) = 0;
    // Emits the per-run preparation; count_offset is the data-block offset of the element
    // count of the array part being prepared, or -1 for a scalar.
    virtual void gen_init_code(codegen& cg, int count_offset) = 0;

protected:
    // Never deleted through this base: the lists that hold it do not own it.
    ~fpnode() = default;
};

// Callbacks of stateful nodes, called by the interpreter and by generated code (cdecl). The
// state record comes first; the generic type is cast to the form for the argument count.
typedef void (*fp_callback)();
typedef void (*fp_call0)(void* state);
typedef void (*fp_call1)(void* state, double);
typedef void (*fp_call2)(void* state, double, double);
typedef void (*fp_call3)(void* state, double, double, double);
typedef void (*fp_call4)(void* state, double, double, double, double);
// Variadic step: all step arguments in one array.
typedef void (*fp_callv)(void* state, int count, const double* args);
// Releases what a record holds; a record that was never initialised is all zero bytes.
typedef void (*fp_free)(void* state);

// Common stateful base: one state record per element, whose first double is the node's value;
// init arguments are evaluated once per element at initialisation, step arguments every step.
class fpanode : public fnode, public fpnode {
public:
    // No arguments.
    fpanode(int start, int length, int state_size, fp_callback init_cb, fp_callback step_cb, fp_free free_cb);
    // Uses the state records of another node; the state size is that node's.
    fpanode(int start, int length, fpanode* shared, fp_callback init_cb, fp_callback step_cb, fp_free free_cb);
    // The first nstep arguments become step arguments, the rest init arguments; a negative
    // nstep makes all of them step arguments and the step callback variadic. The argument
    // trees move into the node.
    fpanode(int start, int length, std::vector<eholder>& args, int nstep, int state_size, fp_callback init_cb,
            fp_callback step_cb, fp_free free_cb);
    ~fpanode() override;

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    bool collect_deps(std::vector<symbol*>& deps) override;
    void collect_refs(std::vector<inode*>& refs) override;
    double eval() override;
    void gen_code(codegen& cg) override;

    void prepare(int n) override;
    void gen_init_code(codegen& cg, int count_offset) override;

    // Initialises the current element's state: the init callback with the init arguments,
    // then a step.
    void init_element();
    // Virtual operations step and gen_step_code, after those of enode.
    virtual void step();
    virtual void gen_step_code(codegen& cg);

    // The cell that holds the state array (the shared node's for a node that shares).
    char** state_cell() { return shared ? &shared->states : &states; }

    std::vector<eholder> init_args;
    std::vector<eholder> step_args;
    fp_callback init_cb;
    fp_callback step_cb;
    fp_free free_cb;
    int state_size;        // bytes per element
    fpanode* shared;       // node whose state records this one uses, or null
    char* states;          // element_count records of state_size bytes
    int element_count;
    model* m;
    bool variadic;

protected:
    // The state record of the current element of the run.
    void* current_state();

private:
    void release_states();
    int current_element() const;
};

// Evaluation functions of element queries: the target element's state, one or two doubles.
typedef double (*fp_query)();
typedef double (*fp_query1)(void* state, double);
typedef double (*fp_query2)(void* state, double, double);

// Base of the queries whose first argument names a conveyor, oven or queue element. The
// first step argument is that reference and is never evaluated.
class fpbnode : public fpanode {
public:
    // Every argument is a step argument; the state holds the query's value.
    fpbnode(int start, int length, std::vector<eholder>& args, int state_size = sizeof(double));

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    void step() override;
    void gen_step_code(codegen& cg) override;
    // After the operations of fpanode. Checks the kind of element and returns
    // the evaluation function for it.
    virtual fp_query check_arg(fpanode* target, enode* arg) = 0;

    symbol* target_sym;
    fpanode* target;   // its records follow the walk order of the target's first part (part_ordinal)
    std::vector<enode*> target_index;  // borrowed from the reference, for an array target
    fp_query eval_fn;

private:
    void bind_target();
};

// The ordinal, in the walk order of part `part` of an array, of the element at a storage
// position (row-major plus base, as references compute it); -1 when the part does not define
// that element. Stateful nodes number their records in walk order, which differs from storage
// order for descending ranges and for parts that do not start at the lowest index; queries
// map through this. Called from generated code too (cdecl, no exceptions).
VELMORA_GENERATED_CALLEE int32_t part_ordinal(const array_header* h, int32_t dims, int32_t part, uint32_t position) noexcept;

// GRAPH(x) (x0, y0) (x1, y1) ...: piecewise-linear lookup in its point list.
class gnode : public f1node, public fpnode {
public:
    // The point list, x rising strictly.
    class gdata : public XYDataset {
    public:
        explicit gdata(std::vector<std::pair<double, double>> points) : points(std::move(points)) {}
        ~gdata() override;
        int32_t count() const override { return static_cast<int32_t>(points.size()); }
        double x(int32_t i) const override { return points[i].first; }
        double y(int32_t i) const override { return points[i].second; }

        std::vector<std::pair<double, double>> points;
    };

    gnode(eholder x, std::vector<std::pair<double, double>> points, int start = -1, int length = 0);

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    double eval() override;
    void gen_code(codegen& cg) override;
    void prepare(int n) override;
    void gen_init_code(codegen& cg, int count_offset) override;

    XYInterpolate interp;
};

// #name(x): lookup in a vector dataset of the host, fetched at the start of every run.
class dnode : public f1node, public fpnode {
public:
    dnode(eholder x, const std::string& name, int start = -1, int length = 0);

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    double eval() override;
    void gen_code(codegen& cg) override;
    void prepare(int n) override;
    void gen_init_code(codegen& cg, int count_offset) override;

    std::string name;  // as written, with the leading "#"
    ModelClient* client;
    XYInterpolate interp;
};

// #name(x, y): bilinear lookup in a matrix dataset of the host, x along the first column.
class d2node : public f2node, public fpnode {
public:
    d2node(eholder x, eholder y, const std::string& name, int start = -1, int length = 0);

    void resolve(model* m, std::vector<symbol*>* deps, std::vector<fpnode*>* pers, symbol* defining) override;
    double eval() override;
    void gen_code(codegen& cg) override;
    void prepare(int n) override;
    void gen_init_code(codegen& cg, int count_offset) override;

    std::string name;
    ModelClient* client;
    XYZInterpolate interp;
};
