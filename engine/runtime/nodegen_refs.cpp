// Code generation of symbol references, array elements with their range check, and the loop indices.
#include "nodegen.h"

#include "engine/model.h"
#include "netflow.h"
#include "engine/symbol.h"
#include "symref.h"
#include "engine/xerr.h"

using namespace x86;

namespace {

[[noreturn]] void internal_error() { throw xerr("internal code generator error"); }

// Integer code overwrites these registers: no operand waiting on the stack may address them.
void require_free(const codegen& cg, std::initializer_list<int> regs)
{
    for (int n = 0; n < cg.depth(); ++n) {
        const operand& o = cg.top(n);
        if (o.kind != operand::based && o.kind != operand::indexed)
            continue;
        for (int r : regs)
            if (o.mem.uses(r))
                internal_error();
    }
}

// Committed values, or the trial values in the trial function unless the symbol never changes.
bool reads_trial(const codegen& cg, const symbol* s) { return cg.trial && !s->has(SK_CONSTANT | SK_CUSTOM_DT); }

}  // namespace

void gen_subscript(codegen& cg, enode* e)
{
    require_free(cg, {eax, ecx, edx});
    cg.reset_int_regs();
    const int mark = cg.code_size();
    index_desc d;
    if (e->gen_index_code(cg, d)) {
        if (d.constant)
            cg.emit(instr::op(0xB8).imm32(static_cast<uint32_t>(d.value)));
        else if (!d.in_reg())
            cg.emit(instr::mem(0x8B, eax, memref::at(ebp, d.value)));
        else if (d.reg() != eax || cg.int_regs_in_use() != 1)
            internal_error();
        cg.reset_int_regs();
        return;
    }
    cg.truncate(mark);
    cg.reset_int_regs();
    e->gen_code(cg);
    cg.to_int(eax);
}

void gen_element_position(codegen& cg, const symbol* s, const std::vector<eholder>& index)
{
    std::vector<enode*> nodes;
    for (const eholder& e : index)
        nodes.push_back(e.get());
    gen_element_position(cg, s, nodes);
}

void gen_element_position(codegen& cg, const symbol* s, const std::vector<enode*>& index)
{
    if (index.empty() || static_cast<int>(index.size()) != s->dimensions)
        internal_error();
    const int32_t o = s->offset;
    gen_subscript(cg, index[0]);
    if (index.size() > 1) {
        require_free(cg, {esi});
        cg.push_loop_reg();
        cg.emit(instr::reg(0x8B, esi, eax));  // MOV ESI, EAX
        for (size_t d = 1; d < index.size(); ++d) {
            gen_subscript(cg, index[d]);
            // IMUL ESI, extent of d; ADD ESI, EAX
            cg.emit(instr::mem2(0x0F, 0xAF, esi, memref::at(ebp, o + 20 + 8 * static_cast<int32_t>(d))));
            cg.emit(instr::reg(0x03, esi, eax));
        }
        cg.emit(instr::reg(0x8B, eax, esi));  // MOV EAX, ESI
        cg.pop_loop_reg();
    }
    cg.emit(instr::mem(0x03, eax, memref::at(ebp, o + 12)));  // ADD EAX, base
}

void gen_checked_element(codegen& cg, const symbol* s, std::initializer_list<int32_t> addends)
{
    require_free(cg, {eax, ecx});
    const int32_t o = s->offset;
    // The element count (size / 8) is compared with the unscaled position: scaling first would
    // let positions of 2^29 and more wrap into range.
    cg.emit(instr::mem(0x8B, ecx, memref::at(ebp, o + 8)));       // MOV ECX, size
    cg.emit(instr::reg(0xC1, 5, ecx).imm8(3));                     // SHR ECX, 3
    const int in_range = cg.select_jump(instr::reg(0x3B, eax, ecx), instr::op(0x72).imm8(0));  // CMP; JB
    cg.push_nan();
    const int to_end = cg.select_else(in_range);
    cg.emit(instr::reg(0xC1, 4, eax).imm8(3));                     // SHL EAX, 3
    for (int32_t a : addends)
        cg.emit(instr::mem(0x03, eax, memref::at(ebp, a)));        // ADD EAX, [EBP + a]
    cg.push_mem(eax, 0);
    cg.select_end(to_end);
}

void isnode::gen_code(codegen& cg)
{
    if (!sym)
        error("symbol not resolved");
    cg.push_mem(ebp, sym->offset + (reads_trial(cg, sym) ? 8 : 0));
}

void ixnode::gen_code(codegen& cg)
{
    if (!sym)
        error("symbol not resolved");
    gen_element_position(cg, sym, index);
    gen_checked_element(cg, sym, {sym->offset + (reads_trial(cg, sym) ? 4 : 0)});
}

void ivnode::gen_code(codegen&) { error("can't generate code for ivnode"); }

void fnode_index::gen_code(codegen& cg) { cg.push_int_mem(ebp, 24 + 4 * dimension); }

bool fnode_index::gen_index_code(codegen&, index_desc& out)
{
    out = index_desc::make_mem(24 + 4 * dimension);
    return true;
}

// h times the reservoir's derivative, or 0 while there is no derivative vector (the
// initialisation); NaN for an element outside the array.
void fnode_netflow::gen_code(codegen& cg)
{
    if (!sym) {
        if (a->start >= 0)
            throw xerr_parse("argument not resolved", a->start, a->length);
        throw xerr("argument not resolved");
    }
    const int32_t o = sym->offset;
    cg.emit(instr::mem(0x8B, eax, memref::at(ebp, 16)));  // MOV EAX, derivative vector
    const int none = cg.emit_test_and_jump(instr::reg(0x0B, eax, eax), instr::op(0x74).imm8(0));  // OR; JE
    if (!sym->is_array()) {
        cg.emit(instr::mem(0x03, eax, memref::at(ebp, o + 24)));  // ADD EAX, derivative offset
        cg.push_mem(eax, 0);
    } else {
        if (!index)
            internal_error();
        gen_element_position(cg, sym, *index);
        gen_checked_element(cg, sym, {o + 16, 16});
    }
    cg.push_mem(ebp, 0);
    cg.emit_mul();
    const int to_end = cg.jump_over(none, true);
    cg.push_const(0.0);
    cg.label(to_end, true);
}
