// Model function generation: the data block header, the four functions called directly, groups
// and their residuals, failures of run-time functions called from generated code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bstate.h"
#include "codegen.h"
#include "compile_support.h"
#include "engine/model.h"
#include "modelgen.h"
#include "run_support.h"
#include "engine/xydataset.h"

// The generated code addresses these by number.
static_assert(offsetof(data_header, h) == 0, "h");
static_assert(offsetof(data_header, nominal) == 8, "nominal step");
static_assert(offsetof(data_header, deriv) == 16, "derivative vector");
static_assert(offsetof(data_header, element) == 20, "element counter");
static_assert(offsetof(data_header, index) == 24 && sizeof(data_header::index) == 12, "loop indices i, j, k");
static_assert(sizeof(data_header) == 40, "symbol slots start at 40");
static_assert(offsetof(scalar_slot, value) == 0 && offsetof(scalar_slot, next) == 8, "scalar slot");
static_assert(offsetof(scalar_slot, param) == 16 && offsetof(scalar_slot, deriv_offset) == 24, "scalar slot");
static_assert(sizeof(scalar_slot) == 32, "scalar slot");
static_assert(offsetof(array_header, values) == 0 && offsetof(array_header, trial) == 4, "array header");
static_assert(offsetof(array_header, size) == 8 && offsetof(array_header, base) == 12, "array header");
static_assert(offsetof(array_header, deriv_offset) == 16 && sizeof(array_header) == 20, "array header");
static_assert(sizeof(array_dim) == 8 && sizeof(part_head) == 8 && sizeof(part_dim) == 16, "part records");
static_assert(offsetof(part_dim, end) == 4 && offsetof(part_dim, step) == 8 && offsetof(part_dim, stride) == 12,
              "part records");

namespace {

using compile_support::compile;
using compile_support::sym;
using run_support::run_both;
using run_support::run_case;

scalar_slot& slot(model& m, const std::string& name) { return *reinterpret_cast<scalar_slot*>(sym(m, name).slot()); }
array_header& aslot(model& m, const std::string& name)
{
    return *reinterpret_cast<array_header*>(sym(m, name).slot());
}

// The bits in memory: a signalling NaN loaded into the x87 would come back quiet.
uint64_t bits(const double& d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// Whether the function's code holds this byte sequence.
bool contains(const code_ref& f, const std::vector<uint8_t>& seq)
{
    const uint8_t* p = f.code->entry();
    const size_t n = f.code->code_size();
    for (size_t i = 0; i + seq.size() <= n; ++i)
        if (std::memcmp(p + i, seq.data(), seq.size()) == 0)
            return true;
    return false;
}

TEST(ModelGen, EveryCompiledModelOwnsItsFourFunctions)
{
    auto m = compile("x' = -x\nINIT x = 1\n");
    EXPECT_TRUE(m->fast_execution);
    for (const code_ref* f : {&m->init_fn, &m->deriv_fn, &m->trial_fn, &m->step_fn}) {
        ASSERT_NE(f->code, nullptr);
        EXPECT_TRUE(f->owned);
        EXPECT_EQ(f->code->entry()[f->code->code_size() - 1], 0xC3);  // RET
    }
}

TEST(ModelGen, InitialisationLaysOutTheDerivativeVectorAndReturnsItsLength)
{
    // TIME is a reservoir of every model: the empty text has a state of one element.
    auto empty = compile("");
    EXPECT_EQ(call_init_code(*empty), 1);
    EXPECT_EQ(slot(*empty, "TIME").deriv_offset, 0);

    auto m = compile("INIT a = 2\na' = 1\nINIT x[1..3] = i\nx'[1..3] = -x[i]\nc = 5\nINIT b = 1\nb' = a\n");
    m->data->h = 7;
    m->data->deriv = reinterpret_cast<double*>(16);
    m->data->element = 9;
    EXPECT_EQ(call_init_code(*m), 6);
    EXPECT_EQ(m->data->h, 0.0);
    EXPECT_EQ(m->data->deriv, nullptr);
    EXPECT_EQ(m->data->element, 0);
    // Table order: TIME, a, x, x' is a converter, b.
    EXPECT_EQ(slot(*m, "TIME").deriv_offset, 0);
    EXPECT_EQ(slot(*m, "a").deriv_offset, 8);
    EXPECT_EQ(aslot(*m, "x").deriv_offset, 16);
    EXPECT_EQ(slot(*m, "b").deriv_offset, 40);
    EXPECT_EQ(slot(*m, "c").value, 5);  // a parameter, copied from its parameter value
    EXPECT_EQ(aslot(*m, "x").values[2], 3);

    std::vector<double> d(6, -1);
    call_deriv_code(*m, d.data());
    EXPECT_EQ(d, (std::vector<double>{1, 1, -1, -2, -3, 2}));
    EXPECT_EQ(m->data->deriv, nullptr);  // the derivative function leaves it alone
}

TEST(ModelGen, ArrayDerivativesThatNoRatePartNamesAreZero)
{
    auto m = compile("r'[1..2] = 1\nINIT r[1..3] = 5\n");
    ASSERT_EQ(call_init_code(*m), 4);
    std::vector<double> d(4, -1);
    call_deriv_code(*m, d.data());
    EXPECT_EQ(d, (std::vector<double>{1, 1, 1, 0}));
}

TEST(ModelGen, LimitsClampTrialAndCommittedValuesButNotTheDerivative)
{
    auto m = compile("x' = -x - 10\nINIT x = 1\nLIMIT x >= 0\n");
    ASSERT_EQ(call_init_code(*m), 2);
    const double k[2] = {1, -100};
    double out[2] = {0, 0};
    call_trial_code(*m, 0.5, k, out);
    EXPECT_EQ(slot(*m, "x").next, 0.0);   // 1 - 50, clamped
    EXPECT_EQ(slot(*m, "x").value, 1.0);  // committed value unchanged
    EXPECT_EQ(out[1], -10.0);             // the rate at the clamped trial value, not clamped itself
    EXPECT_EQ(m->data->deriv, k);
    EXPECT_EQ(m->data->h, 0.5);

    double k_out[2] = {0, 0};
    EXPECT_EQ(m->trial_mode, 0);
    call_step_code(*m, 0.5, k, k_out);
    EXPECT_EQ(slot(*m, "x").value, 0.0);
    EXPECT_EQ(slot(*m, "TIME").value, 0.5);
    EXPECT_EQ(k_out[1], -10.0);
}

TEST(ModelGen, TrialStepVisitsArrayReservoirsFromTheLastElementDown)
{
    auto m = compile("INIT x[1..3] = i\nx'[1..3] = 2*x[i]\n");
    ASSERT_EQ(call_init_code(*m), 4);
    // MOV ECX, [size]; ADD ECX, -8 ... OR ECX, ECX; JNE
    EXPECT_TRUE(contains(m->trial_fn, {0x83, 0xC1, 0xF8}));
    EXPECT_TRUE(contains(m->trial_fn, {0x0B, 0xC9, 0x75}));
    const double k[4] = {1, 10, 20, 30};
    double out[4];
    call_trial_code(*m, 0.1, k, out);
    const array_header& x = aslot(*m, "x");
    EXPECT_EQ(x.trial[0], 1 + 0.1 * 10);
    EXPECT_EQ(x.trial[2], 3 + 0.1 * 30);
    EXPECT_EQ(out[1], 2 * (1 + 0.1 * 10));
    EXPECT_EQ(out[3], 2 * (3 + 0.1 * 30));
    EXPECT_EQ(x.values[0], 1);
}

TEST(ModelGen, NextValuesAreStagedBeforeAnyIsCommitted)
{
    auto m = compile("NEXT a = b\nNEXT b = a\nINIT a = 1\nINIT b = 2\nNEXT v[1..2] = v[3 - i]\nINIT v[1..2] = i\n");
    ASSERT_EQ(call_init_code(*m), 1);
    double k[1] = {1}, k_out[1];
    call_step_code(*m, 1, k, k_out);
    EXPECT_EQ(slot(*m, "a").value, 2);
    EXPECT_EQ(slot(*m, "b").value, 1);
    EXPECT_EQ(aslot(*m, "v").values[0], 2);
    EXPECT_EQ(aslot(*m, "v").values[1], 1);
}

TEST(ModelGen, ARejectedCustomStepChangesOnlyDT)
{
    auto m = compile("INIT DT = 0.5\nNEXT DT = IF x < 1.2 THEN DT*2 ELSE DT/2\nx' = 1\nINIT x = 1\n"
                     "NEXT c = c + 1\nINIT c = 0\n");
    ASSERT_TRUE(m->custom_dt);
    ASSERT_EQ(call_init_code(*m), 2);
    double k[2] = {1, 1}, k_out[2] = {0, 0};
    // Accepted: everything moves, DT doubles.
    EXPECT_TRUE(call_step_code(*m, 0.5, k, k_out));
    EXPECT_EQ(slot(*m, "x").value, 1.5);
    EXPECT_EQ(slot(*m, "c").value, 1);
    EXPECT_EQ(slot(*m, "DT").value, 1.0);
    EXPECT_EQ(k_out[1], 1.0);
    // Rejected (x = 1.5): only DT halves.
    k_out[1] = -7;
    EXPECT_FALSE(call_step_code(*m, 1.0, k, k_out));
    EXPECT_EQ(slot(*m, "x").value, 1.5);
    EXPECT_EQ(slot(*m, "TIME").value, 0.5);
    EXPECT_EQ(slot(*m, "c").value, 1);
    EXPECT_EQ(slot(*m, "DT").value, 0.5);
    EXPECT_EQ(k_out[1], -7);
}

TEST(ModelGen, GroupsGetOneResidualFunctionPerMode)
{
    auto m = compile("GUESS x = 1\nROOTI x = x*x - 2\nLIMIT x >= 0\nLIMIT x <= 2\n"
                     "GUESS s = 1\nROOTS s = s*s - (2 + TIME)\nLIMIT s >= 0\nLIMIT s <= 10\n"
                     "y' = s\nINIT y = 0\n");
    root_group& initial = *sym(*m, "x").group;
    root_group& step = *sym(*m, "s").group;
    // The initial group is solved only by the initialisation; the step group also in the trial step.
    EXPECT_EQ(initial.residual[0].code, nullptr);
    ASSERT_NE(initial.residual[1].code, nullptr);
    EXPECT_TRUE(initial.residual[1].owned);
    ASSERT_NE(step.residual[0].code, nullptr);
    ASSERT_NE(step.residual[1].code, nullptr);

    ASSERT_EQ(call_init_code(*m), 2);
    EXPECT_NEAR(slot(*m, "x").value, std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(slot(*m, "s").value, std::sqrt(2.0), 1e-3);
    const double k[2] = {1, 0};
    double out[2];
    call_trial_code(*m, 2, k, out);
    EXPECT_NEAR(slot(*m, "s").next, 2.0, 1e-3);  // at trial TIME 2
    EXPECT_NEAR(out[1], 2.0, 1e-3);
    EXPECT_NEAR(slot(*m, "s").value, std::sqrt(2.0), 1e-3);
}

TEST(ModelGen, AFailedGroupLeavesItsMembersTheSignallingNaN)
{
    auto m = compile("GUESS x = 1\nROOTI x = x*x + 1\nLIMIT x >= 0\nLIMIT x <= 2\ny = x + 1\n");
    call_init_code(*m);
    EXPECT_EQ(bits(slot(*m, "x").value), 0x7FF0000000000001ull);

    // Its first load raises invalid operation, which stops the run.
    run_case rc("GUESS x = 1\nROOTI x = x*x + 1\nLIMIT x >= 0\nLIMIT x <= 2\ny = x + 1\nSTOPTIME = 1\n", {"x", "y"},
                true);
    EXPECT_FALSE(rc.run());
    EXPECT_EQ(rc.info.fp_flags & 1, 1);
    EXPECT_EQ(rc.info.steps, 0);
}

TEST(ModelGen, GeneratorLimitsFailTheCompile)
{
    // Nested products whose left operands all stay in registers need more than ten temporaries.
    std::string e = "TIME";
    for (int k = 0; k < 20; ++k)
        e = "(TIME + " + std::to_string(k + 1) + ")*(" + e + ")";
    try {
        compile("y = " + e + "\n");
        ADD_FAILURE() << "compiled";
    } catch (const xerr& err) {
        EXPECT_EQ(err.message, "expression too complex");
    }
}

// ---- failures inside run-time functions called from generated code

struct dataset_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A host whose one dataset can be taken away.
class switchable_host : public ModelClient {
public:
    RCPtr<XYDataset> getXYDataset(const std::string& name) override
    {
        if (!present)
            throw dataset_failure("no dataset named " + name);
        return RCPtr<XYDataset>(new points);
    }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override { throw dataset_failure("no matrix " + name); }

    struct points : XYDataset {
        int32_t count() const override { return 2; }
        double x(int32_t i) const override { return i; }
        double y(int32_t i) const override { return 10 * i; }
    };
    bool present = false;
};

struct outcome {
    std::string type;
    std::string text;
};

template <class F> outcome failure_of(F run)
{
    try {
        run();
    } catch (const xerr& e) {
        return {"xerr", e.message};
    } catch (const dataset_failure& e) {
        return {"dataset_failure", e.what()};
    } catch (const std::exception& e) {
        return {"other", e.what()};
    }
    return {"none", ""};
}

TEST(ModelGen, DatasetAndLayoutFailuresReachTheCallerAsInTheInterpreter)
{
    for (const char* text : {"n = 300000000\ny[1..n] = TIME\nz = #series(TIME)\nSTOPTIME = 1\n",
                             "z = #series(TIME)\nn = 300000000\ny[1..n] = TIME\nSTOPTIME = 1\n"}) {
        SCOPED_TRACE(text);
        outcome seen[2];
        for (int fast = 0; fast < 2; ++fast) {
            switchable_host host;
            std::istringstream in(text);
            model m(in, host, nullptr);
            m.fast_execution = fast != 0;
            m.clear_results();
            sym(m, "TIME").kind |= SK_OUTPUT;
            sym(m, "z").kind |= SK_OUTPUT;
            matrix<float> rows;
            model::run_info info{0, 0};
            seen[fast] = failure_of([&] { m.run(rows, info, false); });

            // The model keeps working: with the dataset there and a smaller array it runs.
            host.present = true;
            sym(m, "n").param() = 3;
            EXPECT_EQ(failure_of([&] { EXPECT_TRUE(m.run(rows, info, false)); }).type, "none");
            EXPECT_EQ(rows.rows, 51);
            EXPECT_EQ(rows.row(50)[1], 10.0f);
            EXPECT_NEAR(aslot(m, "y").values[2], 1.0, 1e-12);
        }
        EXPECT_EQ(seen[1].type, seen[0].type);
        EXPECT_EQ(seen[1].text, seen[0].text);
        EXPECT_NE(seen[0].type, "none");
    }
}

TEST(ModelGen, EachFailureKindAloneMatches)
{
    struct row {
        const char* text;
        const char* type;
        const char* message;
    } rows[] = {
        {"n = 300000000\ny[1..n] = 0\n", "xerr", "too many array elements"},
        {"n = -2147483647\ny[n..2147483647] = 0\n", "xerr", "too many array elements"},
        {"y = #series(TIME)\n", "dataset_failure", "no dataset named #series"},
        {"y = #grid(TIME, 1)\n", "dataset_failure", "no matrix #grid"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        for (bool fast : {false, true}) {
            switchable_host host;
            std::istringstream in(r.text);
            model m(in, host, nullptr);
            m.fast_execution = fast;
            matrix<float> results;
            model::run_info info{0, 0};
            const outcome o = failure_of([&] { m.run(results, info, false); });
            EXPECT_EQ(o.type, r.type) << (fast ? "fast" : "interpreted");
            EXPECT_EQ(o.text, r.message) << (fast ? "fast" : "interpreted");
            // Nothing is left recorded for the next call.
            EXPECT_FALSE(callback_failed());
        }
    }
}

}  // namespace

namespace {

// The function's code with the four bytes at each of `holes` (constant addresses) zeroed.
std::vector<uint8_t> code_of(const code_ref& f, std::initializer_list<int> holes = {})
{
    std::vector<uint8_t> c(f.code->entry(), f.code->entry() + f.code->code_size());
    for (int at : holes)
        for (int k = 0; k < 4; ++k)
            c[static_cast<size_t>(at + k)] = 0;
    return c;
}

}  // namespace

TEST(ModelGen, FramesOfTheFourFunctions)
{
    // Only TIME: its rate is the constant 1, its derivative offset 0.
    auto m = compile("");
    const int time = sym(*m, "TIME").offset;
    ASSERT_EQ(time, 40 + 8 * 32);
    const std::vector<uint8_t> deriv = {
        0x83, 0xC4, 0xB0,                    // ADD ESP, -80
        0x53, 0x55, 0x56, 0x57,              // PUSH EBX, EBP, ESI, EDI
        0x8B, 0x6C, 0x24, 0x64,              // MOV EBP, [data block]
        0x8B, 0x5C, 0x24, 0x68,              // MOV EBX, [out]
        0x8B, 0x05, 0, 0, 0, 0,              // MOV EAX, [1.0]
        0x8B, 0x15, 0, 0, 0, 0,              // MOV EDX, [1.0 + 4]
        0x89, 0x03, 0x89, 0x53, 0x04,        // MOV [EBX], EAX; MOV [EBX + 4], EDX
        0x83, 0xC3, 0x08,                    // ADD EBX, 8
        0x5F, 0x5E, 0x5D, 0x5B,              // POP EDI, ESI, EBP, EBX
        0x83, 0xC4, 0x50, 0xC3,              // ADD ESP, 80; RET
    };
    EXPECT_EQ(code_of(m->deriv_fn, {17, 23}), deriv);

    // The initialisation clears h, the derivative pointer and the element counter first, and
    // ends with the derivative offsets and the state size.
    const std::vector<uint8_t> init = code_of(m->init_fn, {20, 26});
    const std::vector<uint8_t> init_head = {
        0x83, 0xC4, 0xB0, 0x55, 0x56, 0x57,  // reserve; PUSH EBP, ESI, EDI
        0x8B, 0x6C, 0x24, 0x60,              // MOV EBP, [data block]
        0x33, 0xC0, 0x89, 0x45, 0x10, 0x89, 0x45, 0x14,  // XOR EAX, EAX; [EBP + 16], [EBP + 20] := 0
        0x8B, 0x05, 0, 0, 0, 0, 0x8B, 0x15, 0, 0, 0, 0,  // 0.0 into [EBP + 0]
        0x89, 0x45, 0x00, 0x89, 0x55, 0x04,
    };
    ASSERT_GT(init.size(), init_head.size());
    EXPECT_EQ(std::vector<uint8_t>(init.begin(), init.begin() + init_head.size()), init_head);
    const std::vector<uint8_t> init_tail = {
        0x33, 0xC0,                                          // XOR EAX, EAX
        0x89, 0x85, uint8_t(time + 24), uint8_t((time + 24) >> 8), 0, 0,  // MOV [TIME + 24], EAX
        0x83, 0xC0, 0x08, 0xC1, 0xE8, 0x03,                  // ADD EAX, 8; SHR EAX, 3
        0x5F, 0x5E, 0x5D, 0x83, 0xC4, 0x50, 0xC3,
    };
    EXPECT_EQ(std::vector<uint8_t>(init.end() - init_tail.size(), init.end()), init_tail);

    // Trial step and step: k or slope into EBX and [EBP + 16], h into [EBP + 0].
    const std::vector<uint8_t> head = {
        0x83, 0xC4, 0xB0, 0x53, 0x55, 0x56, 0x57,
        0x8B, 0x6C, 0x24, 0x64,              // MOV EBP, [data block]
        0x8B, 0x5C, 0x24, 0x70,              // MOV EBX, [k]
        0x89, 0x5D, 0x10,                    // MOV [EBP + 16], EBX
        0xDD, 0x44, 0x24, 0x68,              // FLD qword [h]
        0xDD, 0x5D, 0x00,                    // FSTP qword [EBP + 0]: one 64-bit store
    };
    for (const code_ref* f : {&m->trial_fn, &m->step_fn}) {
        const std::vector<uint8_t> c = code_of(*f);
        ASSERT_GT(c.size(), head.size());
        EXPECT_EQ(std::vector<uint8_t>(c.begin(), c.begin() + head.size()), head);
    }
}
