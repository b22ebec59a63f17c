// Code generation of stateful nodes (preparation, initial step, step, value), element queries, graph and dataset lookups.
#include "glue.h"
#include "engine/model.h"
#include "nodegen.h"
#include "pnode.h"
#include "engine/symbol.h"
#include "engine/xerr.h"

using namespace x86;

namespace {

// Argument slots of fixed-form callbacks; the interpreter refuses more as well.
const size_t max_init_args = 3;
const size_t max_step_args = 4;

void generate_args_last_first(codegen& cg, std::vector<eholder>& args)
{
    for (size_t i = args.size(); i-- > 0;) {
        args[i]->gen_code(cg);
        cg.push_arg();
    }
}

int32_t arg_bytes(size_t n) { return static_cast<int32_t>(8 * n); }

}  // namespace

void gen_state_address(codegen& cg, fpanode* node)
{
    cg.emit(x86::imul(eax, memref::at(ebp, 20), node->state_size));  // IMUL EAX, element counter, size
    cg.emit(x86::add(eax, memref::abs(node->state_cell())));      // ADD EAX, [state base]
}

void gen_initial_step(codegen& cg, fpanode* node)
{
    if (node->init_cb) {
        if (node->init_args.size() > max_init_args)
            node->error("internal error");
        generate_args_last_first(cg, node->init_args);
        gen_state_address(cg, node);
        cg.push_reg(eax);
        cg.emit_call(code_address(node->init_cb), arg_bytes(node->init_args.size()) + 4);
    }
    node->gen_step_code(cg);
}

// The first double of the current element's record, loaded at once: EAX does not survive.
void fpanode::gen_code(codegen& cg)
{
    gen_state_address(cg, this);
    cg.push_mem(eax, 0);
    cg.load_top();
    cg.push_x87();
}

// The state allocator, guarded; the count word's offset lets a failure shrink that array.
void fpanode::gen_init_code(codegen& cg, int count_offset)
{
    cg.push_imm(static_cast<uint32_t>(count_offset));
    if (count_offset < 0)
        cg.emit(x86::mov_imm(x86::eax, 1));                                  // MOV EAX, 1
    else
        cg.emit(x86::mov(eax, memref::at(ebp, count_offset)));      // MOV EAX, count
    cg.push_reg(eax);
    cg.push_imm(static_cast<fpanode*>(this));
    cg.emit_call(code_address(glue_prepare), 12);
}

void fpanode::gen_step_code(codegen& cg)
{
    if (!step_cb)
        return;
    if (!variadic && step_args.size() > max_step_args)
        error("internal error");
    generate_args_last_first(cg, step_args);
    int32_t bytes = arg_bytes(step_args.size()) + 4;
    if (variadic) {
        cg.push_reg(esp);  // the address of the first argument slot
        cg.push_imm(static_cast<uint32_t>(step_args.size()));
        bytes += 8;
    }
    gen_state_address(cg, this);
    cg.push_reg(eax);
    cg.emit_call(code_address(step_cb), bytes);
}

// The query's value into its own record: the evaluation function on the target element's
// record with the further arguments, or NaN for an element outside the target.
void fpbnode::gen_step_code(codegen& cg)
{
    if (!target || !target_sym || !eval_fn)
        error("internal error");
    const size_t further = step_args.size() - 1;
    if (further < 1 || further > 2)
        error("internal error");
    const int32_t bytes = arg_bytes(further) + 4;
    if (!target_sym->is_array()) {
        for (size_t i = step_args.size(); i-- > 1;) {
            step_args[i]->gen_code(cg);
            cg.push_arg();
        }
        cg.emit(x86::mov(eax, memref::abs(target->state_cell())));  // MOV EAX, [target state base]
        cg.push_reg(eax);
        cg.call_double(code_address(eval_fn), bytes);
    } else {
        // Records are numbered in the walk order of the target's definition, which is not the
        // storage order for descending ranges: map the position as the interpreter does.
        gen_element_position(cg, target_sym, target_index);
        cg.push_reg(eax);
        cg.push_imm(0u);
        cg.push_imm(static_cast<uint32_t>(target_sym->dimensions));
        cg.emit(x86::lea(ecx, memref::at(ebp, target_sym->offset)));  // LEA ECX, slot
        cg.push_reg(ecx);
        cg.emit_call(code_address(part_ordinal), 16);
        const int in_range = cg.emit_test_and_jump(x86::cmp(eax, memref::abs(&target->element_count)),
                                                   x86::jcc_short(x86::jb));  // CMP EAX, count; JB
        cg.push_nan();
        const int to_end = cg.jump_over(in_range, true);
        cg.emit(x86::imul(eax, eax, target->state_size));
        cg.emit(x86::add(eax, memref::abs(target->state_cell())));
        cg.reserve_args(static_cast<int>(8 * further));
        cg.push_reg(eax);
        for (size_t i = 0; i < further; ++i) {
            step_args[i + 1]->gen_code(cg);
            cg.store(esp, static_cast<int32_t>(4 + 8 * i));
        }
        cg.call_double(code_address(eval_fn), bytes);
        cg.label(to_end, true);
    }
    gen_state_address(cg, this);
    cg.store(eax, 0);
}

void gnode::gen_code(codegen& cg)
{
    a->gen_code(cg);
    cg.push_arg();
    cg.push_imm(this);
    cg.call_double(code_address(glue_graph_lookup), 12);
}

void gnode::gen_init_code(codegen& cg, int)
{
    cg.push_imm(this);
    cg.emit_call(code_address(glue_graph_reset), 4);
}

void dnode::gen_code(codegen& cg)
{
    a->gen_code(cg);
    cg.push_arg();
    cg.push_imm(this);
    cg.call_double(code_address(glue_dataset_lookup), 12);
}

void dnode::gen_init_code(codegen& cg, int)
{
    cg.push_imm(static_cast<fpnode*>(this));
    cg.emit_call(code_address(glue_dataset_prepare), 4);
}

void d2node::gen_code(codegen& cg)
{
    b->gen_code(cg);
    cg.push_arg();
    a->gen_code(cg);
    cg.push_arg();
    cg.push_imm(this);
    cg.call_double(code_address(glue_dataset2_lookup), 20);
}

void d2node::gen_init_code(codegen& cg, int)
{
    cg.push_imm(static_cast<fpnode*>(this));
    cg.emit_call(code_address(glue_dataset_prepare), 4);
}
