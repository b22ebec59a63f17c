// Nodes of the stock elements: conveyors and ovens with their two parts, queues, and the queries on their elements.
#include <limits>

#include "bnode.h"
#include "bstate.h"
#include "engine/model.h"
#include "engine/symbol.h"
#include "symref.h"
#include "engine/xerr.h"

namespace {

// Turns a typed runtime function into the generic pointer that the node constructor takes. The
// cast drops the signature, so the compiler can't check that the argument lists built below fit
// the parameters of the function; a change to one has to be matched by hand in the other.
template <class F>
fp_callback cb(F* f)
{
    return reinterpret_cast<fp_callback>(f);
}

// The query counterpart of cb, with the same loss of type checking. The result has to be called
// with the signature of the function that went in.
template <class F>
fp_query query(F* f)
{
    return reinterpret_cast<fp_query>(reinterpret_cast<void (*)()>(f));
}

// (capacity, DT): the call's last argument when it has its full count, else plus infinity.
std::vector<eholder> capacity_and_dt(std::vector<eholder>& args, size_t full)
{
    std::vector<eholder> v;
    // With full = 3, CONVEYOR(in, 4, 100) has its capacity in args[2], while CONVEYOR(in, 4) gets
    // infinity. Only the last holder is emptied; the vector keeps its size, so inputs_and_time can
    // still index the leading arguments.
    if (args.size() == full)
        v.push_back(std::move(args[full - 1]));
    else
        v.emplace_back(new cnode(std::numeric_limits<double>::infinity()));
    // DT comes second in both cases, so its position doesn't depend on whether a capacity was
    // given.
    v.emplace_back(new isnode(model::SS_DT));
    return v;
}

// The leading n arguments and TIME.
std::vector<eholder> inputs_and_time(std::vector<eholder>& args, size_t n)
{
    std::vector<eholder> v;
    // Stops at n, which keeps an optional capacity in args[n] out of the step arguments.
    for (size_t i = 0; i < n; ++i)
        v.push_back(std::move(args[i]));
    v.emplace_back(new isnode(model::SS_TIME));
    return v;
}

// Reported at the argument's place, without a name in front.
[[noreturn]] void argument_error(const enode* arg, const char* message)
{
    // A null argument or a negative start gives no place to point at, so the error then carries
    // the message alone.
    if (arg && arg->start >= 0)
        throw xerr_parse(message, arg->start, arg->length);
    throw xerr(message);
}

// Appends to the caller's own vector and returns it, because the query constructors take a
// non-const reference and couldn't bind to a temporary.
std::vector<eholder>& with_time(std::vector<eholder>& args)
{
    args.emplace_back(new isnode(model::SS_TIME));
    return args;
}

} // namespace

// ---- Conveyors and ovens

fnode_conveyor_init::fnode_conveyor_init(std::vector<eholder>& init_args, int start, int length)
    : fpanode(start, length, init_args, 0, sizeof(conveyor_state), cb(conveyor_init), nullptr, conveyor_free)
{
}

// No free function is passed, unlike for the conveyor. If oven_state came to own memory, one would
// be needed here.
fnode_oven_init::fnode_oven_init(std::vector<eholder>& init_args, int start, int length)
    : fpanode(start, length, init_args, 0, sizeof(oven_state), cb(oven_init), nullptr, nullptr)
{
}

// Passes neither a state size nor an init callback: the records stepped here belong to the init
// node, and conveyor_init has to have prepared them before conveyor_step runs.
fnode_conveyor_flow::fnode_conveyor_flow(fnode_conveyor_init* state, std::vector<eholder>& step_args, int start,
                                         int length)
    : fpanode(start, length, state, nullptr, cb(conveyor_step), nullptr)
{
    // This base constructor takes no arguments, so they are moved in here. The parameter hides the
    // member of the same name, hence this->.
    for (eholder& e : step_args)
        this->step_args.push_back(std::move(e));
}

fnode_oven_flow::fnode_oven_flow(fnode_oven_init* state, std::vector<eholder>& step_args, int start, int length)
    : fpanode(start, length, state, nullptr, cb(oven_step), nullptr)
{
    // Keeps the order input, cook time, fill time, TIME that oven_step is called with.
    for (eholder& e : step_args)
        this->step_args.push_back(std::move(e));
}

fnode_conveyor::fnode_conveyor(eholder init, eholder flow, int start, int length)
    : fnode_placeholder(ELEMENT_CONVEYOR, std::move(init), std::move(flow), start, length)
{
}

fnode_oven::fnode_oven(eholder init, eholder flow, int start, int length)
    : fnode_placeholder(ELEMENT_OVEN, std::move(init), std::move(flow), start, length)
{
}

// CONVEYOR(input, transit time [, capacity])
enode* builtin_conveyor::create(std::vector<eholder>& args, int start, int end) const
{
    const int length = end - start;
    // The two helpers take from separate positions, so CONVEYOR(in, 4, 100) yields (100, DT) for
    // the init part and (in, 4, TIME) for the step.
    std::vector<eholder> init_args = capacity_and_dt(args, 3);
    std::vector<eholder> step_args = inputs_and_time(args, 2);
    auto* init = new fnode_conveyor_init(init_args, start, length);
    // Takes ownership before the flow node is allocated, so the init node is released if that
    // allocation throws. The raw pointer stays valid when the holder is moved, since the node
    // itself doesn't move.
    eholder held(init);
    eholder flow(new fnode_conveyor_flow(init, step_args, start, length));
    return new fnode_conveyor(std::move(held), std::move(flow), start, length);
}

// OVEN(input, cook time, fill time [, capacity])
enode* builtin_oven::create(std::vector<eholder>& args, int start, int end) const
{
    const int length = end - start;
    // OVEN(in, 5, 1, 50) yields (50, DT) here and (in, 5, 1, TIME) below.
    std::vector<eholder> init_args = capacity_and_dt(args, 4);
    std::vector<eholder> step_args = inputs_and_time(args, 3);
    auto* init = new fnode_oven_init(init_args, start, length);
    eholder held(init);
    eholder flow(new fnode_oven_flow(init, step_args, start, length));
    return new fnode_oven(std::move(held), std::move(flow), start, length);
}

// ---- Queries of conveyor and oven elements

fp_query fnode_maxinflow::check_arg(fpanode* target, enode* arg)
{
    // The init node owns the element's records, so the target is tested against the init types and
    // not the flow types. A null target fails both casts and ends in the error.
    if (dynamic_cast<fnode_oven_init*>(target))
        return query(oven_maxinflow);
    if (!dynamic_cast<fnode_conveyor_init*>(target))
        argument_error(arg, "argument must be a conveyor or an oven");
    return query(conveyor_maxinflow);
}

fp_query fnode_outflow::check_arg(fpanode* target, enode* arg)
{
    if (dynamic_cast<fnode_oven_init*>(target))
        return query(oven_outflow);
    // argument_error doesn't return, so the line after it is reached for a conveyor only.
    if (!dynamic_cast<fnode_conveyor_init*>(target))
        argument_error(arg, "argument must be a conveyor or an oven");
    return query(conveyor_outflow);
}

fp_query fnode_ostate::check_arg(fpanode* target, enode* arg)
{
    // Only ovens have this query; a conveyor is refused here although the two queries above accept
    // it.
    if (!dynamic_cast<fnode_oven_init*>(target))
        argument_error(arg, "argument must be an oven");
    return query(oven_ostate);
}

enode* builtin_maxinflow::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_maxinflow(with_time(args), start, end - start);
}

enode* builtin_outflow::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_outflow(with_time(args), start, end - start);
}

enode* builtin_ostate::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_ostate(with_time(args), start, end - start);
}

// ---- Queues

fnode_queue_expr::fnode_queue_expr(std::vector<eholder>& inputs, int start, int length)
    : fpanode(start, length, inputs, -1, sizeof(queue_state), cb(queue_init), cb(queue_step), queue_free)
{
    // Added after the base constructor has run, because -1 makes every argument passed to it a
    // step argument; put into inputs, DT would count as one more queue input.
    init_args.emplace_back(new isnode(model::SS_DT));
}

// A queue has a single part that both initialises and steps, so the second holder stays empty.
fnode_queue::fnode_queue(eholder part, int start, int length)
    : fnode_placeholder(ELEMENT_QUEUE, std::move(part), eholder(), start, length)
{
}

fp_query fnode_qpop::check_arg(fpanode* target, enode* arg)
{
    if (!dynamic_cast<fnode_queue_expr*>(target))
        argument_error(arg, "argument must be a queue");
    return partial ? query(queue_pops) : query(queue_pop);
}

enode* builtin_queue::create(std::vector<eholder>& args, int start, int end) const
{
    const int length = end - start;
    eholder part(new fnode_queue_expr(args, start, length));
    return new fnode_queue(std::move(part), start, length);
}

enode* builtin_qpop::create(std::vector<eholder>& args, int start, int end) const
{
    // The arguments go on as x, n, m; no TIME is appended, unlike for the conveyor and oven
    // queries.
    return new fnode_qpop(args, partial, start, end - start);
}
