// Native code generator: x86 instruction encoder, code buffer, executable blocks and the x87 operand stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/enode.h"

// Registers as the processor numbers them.
namespace x86 {
enum : int { eax = 0, ecx = 1, edx = 2, ebx = 3, esp = 4, ebp = 5, esi = 6, edi = 7 };
enum : int { al = 0, ah = 4 };  // byte forms
}

// A memory operand: [base + disp], [base + index + disp] (scale 1) or an absolute address.
struct memref {
    enum form_t : uint8_t { based, indexed, absolute };

    static memref at(int base, int32_t disp = 0);
    static memref at(int base, int index, int32_t disp);
    static memref abs(uint32_t address);
    static memref abs(const void* address);
    memref plus(int32_t d) const;
    bool uses(int reg) const;

    form_t form = based;
    int8_t base = 0;
    int8_t index = 0;
    int32_t disp = 0;  // the address for the absolute form
};

// One x86 instruction before encoding.
struct instr {
    // Which optional parts are present.
    enum : uint8_t {
        has_opcode2 = 1, has_modrm = 2, has_sib = 4, has_disp8 = 8, has_disp32 = 16,
        has_imm8 = 32, has_imm32 = 64
    };

    static instr op(uint8_t opcode);
    static instr op(uint8_t opcode, uint8_t opcode2);
    // ModRM register form (mod 11): reg is a register or an opcode extension.
    static instr reg(uint8_t opcode, int reg, int rm);
    static instr reg2(uint8_t opcode, uint8_t opcode2, int reg, int rm);
    // ModRM memory form.
    static instr mem(uint8_t opcode, int reg, const memref& m);
    static instr mem2(uint8_t opcode, uint8_t opcode2, int reg, const memref& m);
    // Group-1 arithmetic with an immediate on a register: 83 /ext ib, or 81 /ext id outside -128..127.
    static instr alu_imm(int ext, int reg, int32_t value);
    // IMUL reg, src, imm: 6B /r ib, or 69 /r id outside -128..127.
    static instr imul_imm(int reg, int src, int32_t value);
    static instr imul_imm(int reg, const memref& src, int32_t value);
    static bool fits8(int32_t v) { return v >= -128 && v <= 127; }

    instr& imm8(int32_t v);
    instr& imm32(uint32_t v);
    void set_mem(const memref& m);  // fills mod, r/m, SIB and displacement

    int size() const;
    int disp_offset() const;  // byte offset of the displacement within the instruction
    void encode(std::vector<uint8_t>& code) const;

    uint8_t flags = 0;
    uint8_t opcode = 0;
    uint8_t opcode2 = 0;
    uint8_t modrm = 0;
    uint8_t sib = 0;
    int32_t disp = 0;
    uint32_t imm = 0;
};

// One generated function in one executable block: the code followed by its double constants.
class machine_code {
public:
    // Copies code and pool, adds the pool's address to the 32-bit word at every fix-up offset,
    // then makes the block executable. "code generator out of memory" when no block can be had.
    machine_code(const std::vector<uint8_t>& code, const std::vector<uint64_t>& pool,
                 const std::vector<int>& fixups);
    machine_code(const machine_code&) = delete;
    machine_code& operator=(const machine_code&) = delete;
    ~machine_code();

    const uint8_t* entry() const { return block; }
    size_t size() const { return bytes; }            // code + 8 x constants
    size_t code_size() const { return code_bytes; }
    template <class F> F function() const { return reinterpret_cast<F>(const_cast<uint8_t*>(block)); }

private:
    uint8_t* block;
    size_t bytes;
    size_t code_bytes;
    size_t mapped;
};

// Integer result of enode::gen_index_code: a constant, the dword [EBP + value] (value >= 0),
// or a register (value < 0: register ~value, 0 EAX, 1 ECX, 2 EDX).
struct index_desc {
    bool constant = false;
    int32_t value = 0;

    static index_desc make_const(int32_t v) { return {true, v}; }
    static index_desc make_mem(int32_t ebp_offset) { return {false, ebp_offset}; }
    static index_desc make_reg(int reg) { return {false, ~reg}; }
    bool in_reg() const { return !constant && value < 0; }
    int reg() const { return ~value; }
};

// One operand stack entry. Constants are kept as bit patterns: on i386 a double that passes
// through the x87 loses a signalling NaN's bits.
struct operand {
    enum kind_t : int32_t { x87 = 0, constant = 1, absolute = 2, based = 3, indexed = 4 };

    bool in_memory() const { return kind != x87; }  // constants count as memory operands
    double value() const;

    kind_t kind = x87;
    uint64_t bits = 0;  // constant
    memref mem;         // absolute, based, indexed
};

using func1 = double (*)(double);
using func2 = double (*)(double, double);

template <class F> const void* code_address(F* f) { return reinterpret_cast<const void*>(f); }

// State of the code generator for one function. Every node leaves one operand on the operand
// stack; the generator tracks the eight x87 registers, spills the oldest into ten 8-byte
// temporaries, and keeps a lazy account of ESP (see the frame below).
//
// Frame: the first push reserves 80 bytes of temporaries below the return address; temporary i
// is [ESP + displacement + 8i], argument byte a is [ESP + displacement + 84 + a]. `pending` is an
// ESP adjustment not yet emitted: negative for argument bytes written below ESP, positive for
// arguments of the last call still to be removed; flush_stack emits it.
class codegen {
public:
    codegen();
    ~codegen();
    void reset();

    // --- code buffer
    void emit(const instr& i);
    int code_size() const { return static_cast<int>(code.size()); }
    // Drops code emitted after size (a failed integer subscript attempt).
    void truncate(int size);
    const std::vector<uint8_t>& code_bytes() const { return code; }
    const std::vector<uint64_t>& pool_bits() const { return pool; }
    const std::vector<int>& fixup_offsets() const { return fixups; }
    // Emits i with its memory operand replaced by a pool constant (offset 0 or 4 into it).
    void emit_const(instr i, double value, int offset = 0);
    void emit_const_bits(instr i, uint64_t bits, int offset = 0);
    // Makes the jump at p jump to the end of the code. A short jump that cannot reach is widened
    // to its near form in place, moving the code behind it; jumps that span generated code must
    // therefore come from emit_test_and_jump or jump_over, and be fixed innermost first.
    void fix_jump(int p);
    // Emits compare, then JNE back to start (a loop_start offset).
    void jump_back(int start, const instr& compare);
    // Ends the function: releases the frame, RET, and builds the block (owned by the caller).
    std::unique_ptr<machine_code> finish();

    // --- integer registers for subscripts (EAX, ECX, EDX in that order)
    void reset_int_regs() { int_regs = 0; }
    int alloc_int_reg();  // -1 when all three are in use
    void free_int_reg();
    int int_regs_in_use() const { return int_regs; }

    // --- operand movement
    operand pop();         // an x87 entry comes back in flight in ST0, or as its temporary
    void make_room();      // reserves a register for a load, spilling the oldest live value
    void push_x87();       // ST0, the one value in flight, becomes an entry
    void load_top();       // pops the top into ST0 (in flight)
    void spill_all();      // every live value into temporaries: before calls, jumps and labels
    void flush_stack();    // emits the pending ESP adjustment
    void dup(int n);       // pushes a copy of the entry n below the top
    void drop();
    bool are_constants(int n) const;  // the top n entries
    double pop_const();
    int depth() const { return static_cast<int>(stack.size()); }
    const operand& top(int n = 0) const;

    // --- pushing operands
    void push_const(double value);
    void push_const_bits(uint64_t bits);
    void push_nan();                        // the signalling NaN 7FF0000000000001
    void push_abs(const void* address);     // the qword at an address
    void push_mem(int reg, int32_t disp);   // [reg + disp]; [ESP + d] names the bytes at ESP now
    void push_indexed(int base, int index); // [base + index]
    void push_arg_ref(int a);               // argument byte a of the generated function
    void push_int_mem(int reg, int32_t disp);  // FILD dword [reg + disp]

    // --- storing (each pops the top entry; an ESP-based slot first releases pending argument bytes)
    void store(int reg, int32_t disp);
    void store_abs(const void* address);
    void store_indexed(int base, int index);

    // --- machine stack
    void push_imm(uint32_t v);
    void push_imm(const void* p) { push_imm(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))); }
    void push_reg(int reg);
    void pop_reg(int reg);
    void load_arg(int reg, int a);  // MOV reg, argument byte a
    void reserve_args(int n);       // n argument bytes to be written below ESP
    void save_fpu_env();            // FNSTENV into 28 reserved bytes
    void restore_fpu_env();
    void push_loop_reg();           // nested uses of ESI; the first relies on the prologue
    void pop_loop_reg();

    // --- calls of run-time functions (cdecl, 8-byte argument slots, double result in ST0)
    void push_arg();  // pops the top into the next argument slot; push the last argument first
    void emit_call(const void* function, int arg_bytes);    // no result
    void call_double(const void* function, int arg_bytes);  // pushes the result
    // Generate the arguments and call f, or fold when they are constants.
    void call_func1(enode* arg, func1 f)
    {
        arg->gen_code(*this);
        call_func1(f);
    }
    void call_func2(enode* left, enode* right, func2 f)
    {
        left->gen_code(*this);
        right->gen_code(*this);
        call_func2(f);
    }
    // The same with the arguments already on the operand stack.
    void call_func1(func1 f);
    void call_func2(func2 f);

    // --- arithmetic and inline functions: constant operands fold at generation time
    void emit_add();
    void emit_sub();
    void emit_mul();
    void emit_div();
    void emit_neg();
    void emit_abs();
    void emit_round();
    void emit_int();
    void emit_sqrt();
    void emit_exp();
    void emit_logn();
    void emit_log10();
    void emit_sin();
    void emit_cos();
    void emit_tan();
    void emit_arctan();
    void emit_min();  // keeps ST0 when not above the other operand or unordered
    void emit_max();  // keeps ST0 only when above the other operand
    // The top into a 32-bit register, rounded in the current mode; out of range (or NaN) gives
    // 7FFFFFFFh for values not below zero and 80000000h otherwise.
    void to_int(int reg);

    // --- branching (the x87 holds no entries at a jump or a label); results are pending jumps
    int test_jump();  // pops a condition; jumps when it is 0 or NaN
    // Spills, flushes, emits test and then jump (7x 00 or 0F 8x 00000000).
    int emit_test_and_jump(const instr& test, const instr& jump);
    // Ends a branch: JMP to a later label, and the pending jump lands here. carry: the branch's
    // value rides in ST0.
    int jump_over(int pending_jump, bool carry);
    void label(int pending_jump, bool carry);
    // A choice between two values whose arms each push one constant or memory operand and
    // nothing else (an element read and its range check). Unlike emit_test_and_jump, the live
    // x87 entries stay in their registers across it. select_jump returns the jump to the
    // second arm, select_else ends the first, select_end the second with the value on top.
    int select_jump(const instr& test, const instr& jump);
    int select_else(int pending_jump);
    void select_end(int pending_jump);
    int loop_start();  // spills and flushes; the offset for jump_back

    bool trial = false;  // generating the trial-step function

    // Statistics; nothing reads them.
    int max_depth = 0;
    int max_temps = 0;

private:
    // An emitted jump not yet fixed, with the frame state at the jump.
    struct jump_mark {
        int offset, displacement, temps;
    };
    // A jump emitted in this function; target -1 until it is fixed.
    struct jump_rec {
        int at, target;
    };
    // An open loop with the state that every pass must restore.
    struct loop_mark {
        int start, displacement, temps, depth;
    };

    void emit_mem_op(uint8_t opcode, int ext, const operand& o, int offset = 0);
    memref resolve(const memref& m) const;
    void push(const operand& o);
    void emit_x87(uint8_t opcode, uint8_t opcode2);
    void store_to(const memref& dst);
    void copy_qword(const operand& src, const memref& dst);
    void x87_binary(int mem_ext, int mem_rev_ext, uint8_t popping, double (*fold)(double, double));
    bool fold_unary(double (*fold)(double));
    void x87_simple(double (*fold)(double), uint8_t opcode2);
    void x87_log(double (*fold)(double), uint8_t load_constant);
    void x87_trig(double (*fold)(double), uint8_t opcode2);
    void x87_minmax(bool is_max);
    void guard(unsigned regs) const;
    void open_jump(int p);
    jump_mark close_jump(int p);
    int close_arm(int pending_jump);
    void land(int pending_jump);
    bool patch(const jump_rec& j);
    void widen(size_t index);
    void relax();
    static bool is_short_jump(uint8_t first_byte);
    [[noreturn]] static void internal_error();

    std::vector<uint8_t> code;
    std::vector<uint64_t> pool;
    std::vector<int> fixups;
    std::vector<operand> stack;
    std::vector<jump_mark> open_jumps;
    std::vector<jump_rec> jumps;
    std::vector<loop_mark> open_loops;
    std::vector<int> select_live;  // live entries at each open select_jump
    int int_regs = 0;
    int loop_regs = 0;
    int in_flight = 0;
    int live = 0;
    int temps = 0;
    int displacement = -80;
    int pending = -80;
};
