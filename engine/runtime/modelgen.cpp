// Model function generation: initialisation, derivatives, trial step, step and group residuals.
#include "modelgen.h"

#include <memory>
#include <vector>

#include "codegen.h"
#include "glue.h"
#include "nodegen.h"
#include "pnode.h"
#include "engine/xerr.h"

namespace {

using namespace x86;

// What an element loop does for each element.
enum : unsigned { EL_EVAL = 1, EL_CLAMP = 2, EL_INIT = 4, EL_STEP = 8 };

// Where an element loop stores: the pointer in a cell [EBP + offset], or a register.
struct destination {
    // When true, `where` is a register number. Otherwise it is the byte offset of the data-block
    // cell that holds the pointer, and element_loop loads that cell again for each part.
    bool in_reg;
    int where;

    static destination cell(int offset) { return {false, offset}; }
    static destination reg(int r) { return {true, r}; }
};

// Byte offset in the data block of part p's record of an array symbol.
int part_offset(const symbol& s, int p)
{
    // The part records follow a header of 20 + 8 x d bytes and take 8 + 16 x d bytes each. With
    // two dimensions, part 1 starts at 36 + 40 = 76 bytes after s.offset, and its record for
    // dimension 1 is at 76 + 8 + 16 = 100.
    const int d = s.dimensions;
    return s.offset + 20 + 8 * d + p * (8 + 16 * d);
}
int part_dim_offset(const symbol& s, int p, int d) { return part_offset(s, p) + 8 + 16 * d; }

memref ebp_at(int32_t d) { return memref::at(ebp, d); }

// Tells element_loop whether a part has state to initialise or advance; without any, a loop that
// evaluates nothing is not generated for it.
bool has_stepping_nodes(const equation& e)
{
    for (fpnode* n : e.pers)
        if (dynamic_cast<fpanode*>(n))
            return true;
    return false;
}

// A symbol's LIMIT values, on the operand stack while its values are computed: the upper
// limit below the lower one.
class limits {
public:
    // Emits the limits' code at once, so an object must be created before the code of the value it
    // clamps. The values stay on the operand stack until drop(), which lets a whole element loop
    // share one evaluation of them.
    limits(codegen& cg, const symbol& s) : cg(cg), upper(static_cast<bool>(s.upper)), lower(static_cast<bool>(s.lower))
    {
        if (upper)
            s.upper->gen_code(cg);
        if (lower)
            s.lower->gen_code(cg);
    }
    limits(const limits&) = delete;
    limits& operator=(const limits&) = delete;

    // The value on top, clamped.
    void clamp()
    {
        // With both limits the stack is upper, lower, value, so the lower limit is one below the
        // top and the upper two below. For limits 0 and 10 a value of 12 becomes max 12, then min
        // 10. The upper limit is applied last and wins if the two cross.
        if (lower) {
            cg.dup(1);
            cg.emit_max();
        }
        if (upper) {
            cg.dup(lower ? 2 : 1);
            cg.emit_min();
        }
    }
    void drop()
    {
        // The clamped value must have been stored by now, so that the limits are on top again.
        // There is no destructor doing this; each user calls drop() itself.
        if (lower)
            cg.drop();
        if (upper)
            cg.drop();
    }

private:
    codegen& cg;
    bool upper, lower;
};

// Code of the model's functions, written into one codegen.
class body_gen {
public:
    body_gen(model& m, codegen& cg) : m(m), cg(cg) {}

    void emit(const instr& i) { cg.emit(i); }
    void mov_load(int r, int32_t d) { emit(instr::mem(0x8B, r, ebp_at(d))); }
    void mov_store(int32_t d, int r) { emit(instr::mem(0x89, r, ebp_at(d))); }
    void prologue(std::initializer_list<int> regs)
    {
        // The order is remembered because epilogue() has to pop in reverse.
        for (int r : regs)
            cg.push_reg(r);
        saved.assign(regs.begin(), regs.end());
    }
    // h into the data block with one 64-bit store: two 32-bit halves would stall the 64-bit
    // loads of h that follow at once.
    void store_h()
    {
        // h is the 8-byte argument at byte 4, after the data pointer, which puts the next two
        // pointers at 12 and 16. It goes to [EBP + 0], where the stepsize node and the reservoir
        // code read it.
        cg.push_arg_ref(4);
        cg.load_top();
        cg.push_x87();
        cg.store(ebp, 0);
    }
    void epilogue()
    {
        // EAX is in none of the register lists, so a result left in it or in AL survives the pops.
        for (auto r = saved.rbegin(); r != saved.rend(); ++r)
            cg.pop_reg(*r);
    }

    // ---- functions
    void init_function();
    void deriv_function();
    void trial_function();
    void step_function();
    void residual_function(root_group& g);

private:
    void init_symbol(symbol& s);
    void init_array(symbol& s);
    void prepare_scalar_nodes(equation& e);
    void prepare_rate_nodes(symbol& s);
    void derivative_code();
    void reservoir_advance(symbol& s, bool trial_dest);
    void group_code(root_group& g);
    void group_dependents(root_group& g);
    void node_steps(equation& e);
    // Generates one loop nest per part. first_part is the record number of parts[0]: 0 for
    // definitions, and the number of definitions for rates, whose records follow them. dest is
    // used only with EL_EVAL; lim may be null when nothing is clamped.
    void element_loop(symbol& s, destination dest, std::vector<equation>& parts, int first_part, unsigned what,
                      limits* lim);
    void element_dims(symbol& s, int part, equation& e, int d, unsigned what, limits* lim);
    void element_body(equation& e, unsigned what, limits* lim);
    code_ref& residual_for(root_group& g);

    model& m;
    codegen& cg;
    std::vector<int> saved;
};

// ---- element loops

void body_gen::element_loop(symbol& s, destination dest, std::vector<equation>& parts, int first_part, unsigned what,
                            limits* lim)
{
    const bool eval = (what & EL_EVAL) != 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        equation& e = parts[k];
        const int p = first_part + static_cast<int>(k);
        if (!eval && !((what & (EL_INIT | EL_STEP)) && has_stepping_nodes(e)))
            continue;
        // EDI walks over the stored elements: the array's element pointer plus the start offset
        // held in the first dword of the part's record.
        if (eval) {
            if (dest.in_reg)
                emit(instr::reg(0x8B, edi, dest.where));
            else
                mov_load(edi, dest.where);
            emit(instr::mem(0x03, edi, ebp_at(part_offset(s, p))));
        }
        // A dimension with a single index needs no loop. Its index cell, at 24 + 4 x d, is filled
        // once here, and element_dims skips it.
        for (int d = 0; d < s.dimensions; ++d) {
            if (e.ranges[static_cast<size_t>(d)].upper)
                continue;
            mov_load(eax, part_dim_offset(s, p, d));
            mov_store(24 + 4 * d, eax);
        }
        element_dims(s, p, e, 0, what, lim);
        // The cell at 20 counts the elements done in the current part. It is cleared after the
        // nest, so the next loop starts from 0; init_function clears it the first time.
        emit(instr::mem(0xC7, 0, ebp_at(20)).imm32(0));
    }
}

// Generates the loop of the next ranged dimension and recurses for the inner ones; when none is
// left it generates the element body. The last dimension is therefore the innermost loop.
void body_gen::element_dims(symbol& s, int p, equation& e, int d, unsigned what, limits* lim)
{
    while (d < s.dimensions && !e.ranges[static_cast<size_t>(d)].upper)
        ++d;
    if (d == s.dimensions) {
        element_body(e, what, lim);
        return;
    }
    const int rec = part_dim_offset(s, p, d);
    mov_load(eax, rec);
    const int start = cg.loop_start();
    mov_store(24 + 4 * d, eax);
    element_dims(s, p, e, d + 1, what, lim);
    // The inner code uses EAX, so the index is read back from its cell. The bound is compared
    // after the body, which therefore runs at least once per range.
    mov_load(eax, 24 + 4 * d);
    emit(instr::mem(0x03, eax, ebp_at(rec + 8)));
    // EDI is not rewound after an inner loop, so an outer increment is added to what the inner one
    // moved. If a row has 4 doubles and the part covers 2, the inner loop moves 16 bytes and the
    // outer increment has to supply the other 16. Without EL_EVAL EDI was never set.
    if (what & EL_EVAL)
        emit(instr::mem(0x03, edi, ebp_at(rec + 12)));
    cg.jump_back(start, instr::mem(0x3B, eax, ebp_at(rec + 4)));
}

void body_gen::element_body(equation& e, unsigned what, limits* lim)
{
    // Nodes are initialised or stepped before the expression is evaluated, so the stored value
    // already uses their new state. EL_INIT takes precedence over EL_STEP, as gen_initial_step
    // includes the first step.
    if (what & (EL_INIT | EL_STEP)) {
        for (fpnode* n : e.pers) {
            auto* a = dynamic_cast<fpanode*>(n);
            if (!a)
                continue;
            if (what & EL_INIT)
                gen_initial_step(cg, a);
            else
                a->gen_step_code(cg);
        }
    }
    if (what & EL_EVAL) {
        e.expr->gen_code(cg);
        if (lim && (what & EL_CLAMP))
            lim->clamp();
        cg.store(edi, 0);
    }
    // INC of the element count, placed last so that the node and expression code of this element
    // still sees its own number.
    emit(instr::mem(0xFF, 0, ebp_at(20)));
}

void body_gen::node_steps(equation& e)
{
    for (fpnode* n : e.pers)
        if (auto* a = dynamic_cast<fpanode*>(n))
            a->gen_step_code(cg);
}

// ---- initialisation

void body_gen::prepare_scalar_nodes(equation& e)
{
    // The -1 stands where array equations pass the offset of a cell in their part record. Each
    // node gets its initial step before the next node is initialised.
    for (fpnode* n : e.pers) {
        n->gen_init_code(cg, -1);
        if (auto* a = dynamic_cast<fpanode*>(n))
            gen_initial_step(cg, a);
    }
}

void body_gen::init_array(symbol& s)
{
    // The parts' ranges, then the layout.
    int p = 0;
    // Writes a part's range records: the lower index at +0, the upper at +4, and at +8 an
    // increment of 1, or 0 for a single index, whose upper cell is left alone. p runs on across
    // calls, so rate parts are numbered after the definitions.
    auto ranges = [&](equation& e) {
        for (int d = 0; d < s.dimensions; ++d) {
            const index_range& r = e.ranges[static_cast<size_t>(d)];
            const int rec = part_dim_offset(s, p, d);
            gen_subscript(cg, r.lower.get());
            mov_store(rec, eax);
            if (r.upper) {
                gen_subscript(cg, r.upper.get());
                mov_store(rec + 4, eax);
            }
            emit(instr::mem(0xC7, 0, ebp_at(rec + 8)).imm32(r.upper ? 1 : 0));
        }
        ++p;
    };
    for (equation& e : s.definitions)
        ranges(e);
    if (s.has(SK_RESERVOIR | SK_DIFFERENCE))
        for (equation& e : s.rates)
            ranges(e);
    // Arguments are pushed from last to first: dimensions, part count, header address, 12 bytes in
    // all. The call comes after the ranges and before any code that uses the part offsets or the
    // element pointer.
    cg.push_imm(static_cast<uint32_t>(s.dimensions));
    cg.push_imm(static_cast<uint32_t>(p));
    emit(instr::mem(0x8D, ecx, ebp_at(s.offset)));
    cg.push_reg(ecx);
    cg.emit_call(code_address(glue_init_array_header), 12);

    // Every node is set up once per part here; the loop below then makes its initial step for each
    // element.
    for (size_t k = 0; k < s.definitions.size(); ++k)
        for (fpnode* n : s.definitions[k].pers)
            n->gen_init_code(cg, part_offset(s, static_cast<int>(k)) + 4);
    limits lim(cg, s);
    element_loop(s, destination::cell(s.offset), s.definitions, 0, EL_EVAL | EL_CLAMP | EL_INIT, &lim);
    lim.drop();
}

void body_gen::init_symbol(symbol& s)
{
    // A parameter has no expression to evaluate here: its double at +16 is copied to the value at
    // +0. Other scalars keep the value at +0 and the trial or next value at +8, while arrays keep
    // pointers at +0 and +4 and their size in bytes at +8.
    if (s.has(SK_PARAMETER)) {
        cg.push_mem(ebp, s.offset + 16);
        cg.store(ebp, s.offset);
        return;
    }
    if (s.is_array()) {
        init_array(s);
        return;
    }
    prepare_scalar_nodes(s.definitions[0]);
    limits lim(cg, s);
    s.definition()->gen_code(cg);
    lim.clamp();
    cg.store(ebp, s.offset);
    lim.drop();
}

void body_gen::prepare_rate_nodes(symbol& s)
{
    if (!s.is_array()) {
        for (equation& e : s.rates)
            prepare_scalar_nodes(e);
        return;
    }
    const int first = static_cast<int>(s.definitions.size());
    for (size_t k = 0; k < s.rates.size(); ++k)
        for (fpnode* n : s.rates[k].pers)
            n->gen_init_code(cg, part_offset(s, first + static_cast<int>(k)) + 4);
    // Only the nodes' initial steps are generated. The rates are not evaluated, so the destination
    // is not used and the element values stay as they are.
    element_loop(s, destination::cell(s.offset), s.rates, first, EL_INIT, nullptr);
}

void body_gen::init_function()
{
    prologue({ebp, esi, edi});
    cg.load_arg(ebp, 0);
    // Clears the direction pointer cell (16) and the element count (20), and sets h to 0, so
    // initial expressions that read the step size get 0.
    emit(instr::reg(0x33, eax, eax));
    mov_store(16, eax);
    mov_store(20, eax);
    cg.push_const(0.0);
    cg.store(ebp, 0);

    for (symbol* s : m.eval_order) {
        if (root_group* g = s->group.get()) {
            // The unknowns and dependents need initial values and prepared nodes before the solver
            // runs, since its residual function evaluates both the dependents' definitions and the
            // unknowns' rates. group_code then overwrites those values with the solution.
            for (symbol* u : g->unknowns)
                init_symbol(*u);
            for (symbol* d : g->dependents)
                init_symbol(*d);
            for (symbol* u : g->unknowns)
                prepare_rate_nodes(*u);
            group_code(*g);
        } else {
            init_symbol(*s);
        }
    }
    // Done after all initial values are computed, because the initial step of a rate's node may
    // read symbols from anywhere in the order.
    for (symbol& s : m.symbols)
        if (s.has(SK_RESERVOIR | SK_DIFFERENCE))
            prepare_rate_nodes(s);

    // The derivative vector: every reservoir in table order.
    emit(instr::reg(0x33, eax, eax));
    // EAX is the running byte offset, stored at +24 for a scalar and +16 for an array. A scalar,
    // an array of 3 and a scalar get 0, 8 and 32; the total of 40, shifted right by 3, returns 5
    // derivatives.
    for (symbol& s : m.symbols) {
        if (!s.has(SK_RESERVOIR))
            continue;
        if (s.is_array()) {
            mov_store(s.offset + 16, eax);
            emit(instr::mem(0x03, eax, ebp_at(s.offset + 8)));
        } else {
            mov_store(s.offset + 24, eax);
            emit(instr::alu_imm(0, eax, 8));
        }
    }
    emit(instr::reg(0xC1, 5, eax).imm8(3));
    epilogue();
}

// ---- derivatives

void body_gen::derivative_code()
{
    // EBX points to the output and moves past each reservoir. The order and sizes must match the
    // offsets that init_function assigned, because reservoir_advance finds the slopes by those
    // offsets.
    for (symbol& s : m.symbols) {
        if (!s.has(SK_RESERVOIR))
            continue;
        if (!s.is_array()) {
            s.rate()->gen_code(cg);
            cg.store(ebx, 0);
            emit(instr::alu_imm(0, ebx, 8));
            continue;
        }
        // Elements that no rate part names do not change: clear the array's derivatives first.
        emit(instr::reg(0x8B, edi, ebx));
        mov_load(ecx, s.offset + 8);
        // Bytes to dwords for the store: 3 elements are 24 bytes, so 6 dwords. EDI is used up by
        // this, and element_loop sets it again from EBX.
        emit(instr::reg(0xC1, 5, ecx).imm8(2));
        emit(instr::reg(0x33, eax, eax));
        emit(instr::op(0xF3, 0xAB));  // REP STOSD
        element_loop(s, destination::reg(ebx), s.rates, static_cast<int>(s.definitions.size()), EL_EVAL, nullptr);
        emit(instr::mem(0x03, ebx, ebp_at(s.offset + 8)));
    }
}

void body_gen::deriv_function()
{
    prologue({ebx, ebp, esi, edi});
    cg.load_arg(ebp, 0);
    cg.load_arg(ebx, 4);
    derivative_code();
    epilogue();
}

// ---- trial step and step

// y + h x k (EBX the direction), clamped, into the trial values or the values.
void body_gen::reservoir_advance(symbol& s, bool trial_dest)
{
    // The limits come first, as their code may use the registers loaded below. Both modes start
    // from the committed value: with y = 10, k = -4 and h = 0.5 the result is 8 before clamping.
    limits lim(cg, s);
    if (!s.is_array()) {
        mov_load(eax, s.offset + 24);
        cg.push_indexed(ebx, eax);
        cg.push_mem(ebp, 0);
        cg.emit_mul();
        cg.push_mem(ebp, s.offset);
        cg.emit_add();
        lim.clamp();
        cg.store(ebp, trial_dest ? s.offset + 8 : s.offset);
        lim.drop();
        return;
    }
    // From the last element to the first.
    mov_load(edi, trial_dest ? s.offset + 4 : s.offset);
    // The trial step reads the values through ESI and writes the trial array; the step updates the
    // values in place, so EDI serves both.
    const int src = trial_dest ? esi : edi;
    if (trial_dest)
        mov_load(esi, s.offset);
    emit(instr::reg(0x8B, edx, ebx));
    emit(instr::mem(0x03, edx, ebp_at(s.offset + 16)));
    mov_load(ecx, s.offset + 8);
    const int start = cg.loop_start();
    // ECX is a byte offset lowered before use: 3 elements give 16, 8 and 0, and the loop ends once
    // 0 has been handled. The array must have at least one element.
    emit(instr::alu_imm(0, ecx, -8));
    cg.push_indexed(edx, ecx);
    cg.push_mem(ebp, 0);
    cg.emit_mul();
    cg.push_indexed(src, ecx);
    cg.emit_add();
    lim.clamp();
    cg.store_indexed(edi, ecx);
    cg.jump_back(start, instr::reg(0x0B, ecx, ecx));
    lim.drop();
}

void body_gen::trial_function()
{
    // From here on generated symbol reads use the trial values, and group_code picks the trial
    // residual function and destinations.
    cg.trial = true;
    prologue({ebx, ebp, esi, edi});
    cg.load_arg(ebp, 0);
    cg.load_arg(ebx, 12);
    mov_store(16, ebx);
    store_h();

    for (symbol* s : m.trial_order) {
        if (root_group* g = s->group.get()) {
            group_code(*g);
        } else if (s->has(SK_CONVERTER)) {
            limits lim(cg, *s);
            if (s->is_array()) {
                // EL_STEP is absent, so a trial step leaves the stateful nodes as they are and can
                // be repeated from the same state.
                element_loop(*s, destination::cell(s->offset + 4), s->definitions, 0, EL_EVAL | EL_CLAMP, &lim);
            } else {
                s->definition()->gen_code(cg);
                lim.clamp();
                cg.store(ebp, s->offset + 8);
            }
            lim.drop();
        } else if (s->has(SK_DIFFERENCE)) {
            // The limits read trial values; the next value reads the committed ones.
            limits lim(cg, *s);
            cg.trial = false;
            if (s->is_array()) {
                element_loop(*s, destination::cell(s->offset + 4), s->rates, static_cast<int>(s->definitions.size()),
                             EL_EVAL | EL_CLAMP, &lim);
            } else {
                s->rate()->gen_code(cg);
                lim.clamp();
                cg.store(ebp, s->offset + 8);
            }
            cg.trial = true;
            lim.drop();
        } else if (s->has(SK_RESERVOIR)) {
            reservoir_advance(*s, true);
        } else {
            throw xerr("internal error");
        }
    }

    // EBX changes from the direction to the output pointer, so this must follow the last
    // reservoir_advance. The derivatives are taken at the trial values.
    cg.load_arg(ebx, 16);
    derivative_code();
    epilogue();
}

void body_gen::step_function()
{
    prologue({ebx, ebp, esi, edi});
    cg.load_arg(ebp, 0);
    cg.load_arg(ebx, 12);
    mov_store(16, ebx);
    store_h();

    symbol& dt = m.symbols[model::SS_DT];
    fnode_cond* cond = m.custom_dt ? dt.rate()->as_cond() : nullptr;
    if (m.custom_dt && !cond)
        throw xerr("internal error");
    int rejected = -1;
    // The condition is tested before any symbol is changed. A rejected step jumps over all the
    // updates below and only sets a new dt.
    if (cond) {
        cond->a->gen_code(cg);
        rejected = cg.test_jump();
    }

    // Every next value from the old state before any is committed.
    for (size_t i = model::SS_COUNT; i < m.symbols.size(); ++i) {
        symbol& s = m.symbols[i];
        if (!s.has(SK_DIFFERENCE))
            continue;
        // Stored unclamped in the next-value cells; the limits are applied when the value is
        // committed in step_order.
        if (s.is_array()) {
            element_loop(s, destination::cell(s.offset + 4), s.rates, static_cast<int>(s.definitions.size()), EL_EVAL,
                         nullptr);
        } else {
            s.rate()->gen_code(cg);
            cg.store(ebp, s.offset + 8);
        }
    }

    for (symbol* s : m.step_order) {
        if (root_group* g = s->group.get()) {
            group_code(*g);
        } else if (s->has(SK_CONVERTER)) {
            if (s->is_array()) {
                limits lim(cg, *s);
                element_loop(*s, destination::cell(s->offset), s->definitions, 0, EL_EVAL | EL_CLAMP | EL_STEP, &lim);
                lim.drop();
            } else {
                // The nodes advance before the definition is evaluated, matching the order in
                // element_body.
                node_steps(s->definitions[0]);
                limits lim(cg, *s);
                s->definition()->gen_code(cg);
                lim.clamp();
                cg.store(ebp, s->offset);
                lim.drop();
            }
        } else if (s->has(SK_DIFFERENCE)) {
            limits lim(cg, *s);
            if (s->is_array()) {
                mov_load(edi, s->offset);
                mov_load(esi, s->offset + 4);
                mov_load(ecx, s->offset + 8);
                const int start = cg.loop_start();
                emit(instr::alu_imm(0, ecx, -8));
                cg.push_indexed(esi, ecx);
                lim.clamp();
                cg.store_indexed(edi, ecx);
                cg.jump_back(start, instr::reg(0x0B, ecx, ecx));
            } else {
                cg.push_mem(ebp, s->offset + 8);
                lim.clamp();
                cg.store(ebp, s->offset);
            }
            lim.drop();
        } else if (s->has(SK_RESERVOIR)) {
            reservoir_advance(*s, false);
        } else {
            throw xerr("internal error");
        }
    }

    // The stateful nodes of the rate, next-value and root-finder equations advance once per step.
    for (size_t i = model::SS_COUNT; i < m.symbols.size(); ++i) {
        symbol& s = m.symbols[i];
        // Kept apart from the evaluations because trial steps and the root solver may evaluate
        // these equations many times within a step. It runs after the commits, so node arguments
        // see the new values.
        if (s.rates.empty())
            continue;
        if (s.is_array())
            element_loop(s, destination::cell(s.offset), s.rates, static_cast<int>(s.definitions.size()), EL_STEP,
                         nullptr);
        else
            for (equation& e : s.rates)
                node_steps(e);
    }

    // The slope is no longer needed, so EBX now takes the output pointer for the derivatives at
    // the new state.
    cg.load_arg(ebx, 16);
    derivative_code();

    if (cond) {
        cond->b->gen_code(cg);
        // MOV AL would break an operand that EAX addresses.
        if (cg.top().in_memory() && cg.top().kind != operand::constant && cg.top().mem.uses(eax)) {
            cg.load_top();
            cg.push_x87();
        }
        emit(instr::op(0xB0).imm8(1));
        // Ends the accepted path and starts the rejected one. Each leaves its dt on the operand
        // stack and its result in AL, 1 or 0, and the single store after the join serves both.
        const int accepted = cg.jump_over(rejected, true);
        cond->c->gen_code(cg);
        if (cg.top().in_memory() && cg.top().kind != operand::constant && cg.top().mem.uses(eax)) {
            cg.load_top();
            cg.push_x87();
        }
        emit(instr::op(0xB0).imm8(0));
        cg.label(accepted, true);
        cg.store(ebp, dt.offset);
    }
    epilogue();
}

// ---- root-finder groups

code_ref& body_gen::residual_for(root_group& g)
{
    // One residual function per mode: slot 0 for trial values, slot 1 for committed ones, shared
    // by initialisation and step. A filled slot is reused as it is. The function needs its own
    // codegen because the caller's is in the middle of another function.
    code_ref& r = g.residual[cg.trial ? 0 : 1];
    if (!r.code) {
        codegen rcg;
        rcg.trial = cg.trial;
        body_gen(m, rcg).residual_function(g);
        std::unique_ptr<machine_code> code = rcg.finish();
        release_code(r);
        r.code = code.release();
        r.owned = true;
    }
    return r;
}

// Recomputes the dependents from the unknowns just stored, during each residual evaluation and
// once more after the solution. Nodes are not stepped, so repeated evaluations see the same state.
void body_gen::group_dependents(root_group& g)
{
    for (symbol* s : g.dependents) {
        limits lim(cg, *s);
        if (s->is_array()) {
            element_loop(*s, destination::cell(cg.trial ? s->offset + 4 : s->offset), s->definitions, 0,
                         EL_EVAL | EL_CLAMP, &lim);
        } else {
            s->definition()->gen_code(cg);
            lim.clamp();
            cg.store(ebp, cg.trial ? s->offset + 8 : s->offset);
        }
        lim.drop();
    }
}

void body_gen::group_code(root_group& g)
{
    // The addresses of g.x and g.bounds become part of the machine code, so neither may move while
    // the code is in use. Each unknown must have both limits; here they bound the search instead
    // of clamping a result.
    for (int32_t i = 0; i < g.count; ++i) {
        symbol& u = *g.unknowns[static_cast<size_t>(i)];
        // The committed value starts the search, in the trial step too.
        cg.push_mem(ebp, u.offset);
        cg.store_abs(&g.x[i]);
        u.lower->gen_code(cg);
        cg.store_abs(&g.bounds[i][0]);
        u.upper->gen_code(cg);
        cg.store_abs(&g.bounds[i][1]);
    }
    const code_ref& residual = residual_for(g);

    cg.save_fpu_env();
    // Pushed from last to first: data pointer, residual entry, tolerance, bounds, x and count. The
    // tolerance is an 8-byte double, which makes 5 x 4 + 8 = 28 bytes.
    cg.push_reg(ebp);
    cg.push_imm(residual.code->entry());
    cg.push_mem(ebp, m.symbols[model::SS_ROOTTOL].offset);
    cg.push_arg();
    cg.push_imm(g.bounds);
    cg.push_imm(g.x);
    cg.push_imm(static_cast<uint32_t>(g.count));
    cg.emit_call(code_address(glue_solve_roots), 28);
    cg.restore_fpu_env();

    // A nonzero AL means solved and skips the fill. Otherwise every unknown of the group becomes
    // NaN, and the dependents are computed from that.
    const int solved = cg.emit_test_and_jump(instr::reg(0x0A, al, al), instr::op(0x0F, 0x85).imm32(0));
    for (int32_t i = 0; i < g.count; ++i) {
        cg.push_nan();
        cg.store_abs(&g.x[i]);
    }
    cg.label(solved, false);

    // Needed even after success: the residual function writes each set of tried values into these
    // same cells, and the last one tried need not be the solution.
    for (int32_t i = 0; i < g.count; ++i) {
        const symbol& u = *g.unknowns[static_cast<size_t>(i)];
        cg.push_abs(&g.x[i]);
        cg.store(ebp, cg.trial ? u.offset + 8 : u.offset);
    }
    group_dependents(g);
}

void body_gen::residual_function(root_group& g)
{
    // Called by the solver with x, the output array and the data pointer, at bytes 0, 4 and 8. It
    // stores x as the unknowns, updates the dependents, then writes one rate value per unknown.
    prologue({ebp, esi, edi});
    cg.load_arg(ebp, 8);
    cg.load_arg(esi, 0);
    for (int32_t i = 0; i < g.count; ++i) {
        const symbol& u = *g.unknowns[static_cast<size_t>(i)];
        cg.push_mem(esi, 8 * i);
        cg.store(ebp, cg.trial ? u.offset + 8 : u.offset);
    }
    group_dependents(g);
    // Loaded only now because array dependents use EDI in their element loops.
    cg.load_arg(edi, 4);
    for (int32_t i = 0; i < g.count; ++i) {
        g.unknowns[static_cast<size_t>(i)]->rate()->gen_code(cg);
        cg.store(edi, 8 * i);
    }
    epilogue();
}

// Replaces the function in one of the model's slots.
void install(code_ref& slot, std::unique_ptr<machine_code> code)
{
    // The slot takes ownership of the new code. The callers finish generation first, so an
    // exception there leaves the slot's old function in place.
    release_code(slot);
    slot.code = code.release();
    slot.owned = true;
}

}

// Each function gets a fresh codegen, so the trial mode set for one cannot carry over.
// Initialisation creates the groups' committed-value residual functions, which the step reuses;
// the trial step creates the others.
void generate_model_functions(model& m)
{
    // ORDER FUNCTIONS: initialisation, derivatives, trial step, step.
    {
        codegen cg;
        body_gen(m, cg).init_function();
        install(m.init_fn, cg.finish());
    }
    {
        codegen cg;
        body_gen(m, cg).deriv_function();
        install(m.deriv_fn, cg.finish());
    }
    {
        codegen cg;
        body_gen(m, cg).trial_function();
        install(m.trial_fn, cg.finish());
    }
    {
        codegen cg;
        body_gen(m, cg).step_function();
        install(m.step_fn, cg.finish());
    }
}
