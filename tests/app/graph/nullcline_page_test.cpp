// A phase-plane page in nullcline mode draws both nullclines of a document's runs, computed on
// a copy of the model: the model a run uses is never touched, also while the worker runs it.
#include <gtest/gtest.h>

#include "app/run/nullclines.h"
#include "app/run/processes.h"
#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "page_support.h"
#include "run_doc_support.h"
#include "doc_access.h"

namespace {

const char* const Centre = "x' = y\r\ny' = -x\r\nINIT x = 0.5\r\nINIT y = 0\r\nSTOPTIME = 7\r\n";

// A run of the document's model with TIME, x and y recorded, shown by its window; it keeps
// number 0, so that its curves are named "y:0", "y[x]:0" and "y[y]:0".
RCPtr<Run> AddDocRun(PageDoc& d)
{
    RCPtr<Run> r = d.AddRun({"x", "y"}, -1, false);
    r->number = 0;
    d.Window().CommitRuns({r});
    return r;
}

const Plot::Curve* CurveNamed(const Plot& p, const std::string& name)
{
    for (const Plot::Curve& c : p.Curves())
        if (c.name == name)
            return &c;
    return nullptr;
}

void ShowPhasePlane(COutputView& page, PageDoc& d)
{
    page.SetXVariable(new SymID(d.Sym("x")));
    page.SetYVariables({YVarID(new SymID(d.Sym("y")))});
    page.SetNullclines(true);
    page.BuildCurves();
}

}  // namespace

TEST(NullclinePage, PhasePlaneDrawsBothNullclinesBesideTheRun)
{
    PageDoc d(Centre);
    AddDocRun(d);
    COutputView& page = d.Page();
    ShowPhasePlane(page, d);
    const Plot& plot = page.GetPlot();
    const Plot::Curve* run = CurveNamed(plot, "y:0");
    const Plot::Curve* nx = CurveNamed(plot, "y[x]:0");
    const Plot::Curve* ny = CurveNamed(plot, "y[y]:0");
    ASSERT_TRUE(run && nx && ny);
    ASSERT_GT(nx->data->count(), 0);
    ASSERT_GT(ny->data->count(), 0);
    for (int32_t i = 0; i < nx->data->count(); ++i)
        EXPECT_NEAR(nx->data->y(i), 0, 1e-6);
    for (int32_t i = 0; i < ny->data->count(); ++i)
        EXPECT_NEAR(ny->data->x(i), 0, 1e-6);
    // The nullclines span the run's range of x and y, about [-0.5, 0.5] both.
    EXPECT_NEAR(nx->ranges.x.min, -0.5, 1e-3);
    EXPECT_NEAR(nx->ranges.x.max, 0.5, 1e-3);
    // Without nullcline mode there is the run's curve alone.
    page.SetNullclines(false);
    page.BuildCurves();
    EXPECT_EQ(plot.Curves().size(), 1u);
}

TEST(NullclinePage, TheDocumentsModelKeepsItsState)
{
    PageDoc d(Centre);
    AddDocRun(d);
    symbol* x = d.Sym("x");
    const double value = *x->values();
    COutputView& page = d.Page();
    ShowPhasePlane(page, d);
    EXPECT_EQ(*x->values(), value);
    EXPECT_NE(d.doc.NullclineSource()->Get(), d.doc.GetModel());
    // A recompile detaches the copy: runs of the old model get no nullclines.
    NullclineModel* old = d.doc.NullclineSource();
    RCPtr<NullclineModel> keep(old);
    d.doc.LoadEquations(PlainText(std::string(Centre) + "z = 1\r\n"));
    ASSERT_TRUE(d.doc.CompileModel(false));
    EXPECT_EQ(keep->Get(), nullptr);
    EXPECT_NE(d.doc.NullclineSource(), old);
}

TEST(NullclinePage, ParametersTakeTheirPresentValues)
{
    PageDoc d("c = 0.25\r\nx' = y - c\r\ny' = -x\r\nINIT x = 0.5\r\nINIT y = 0\r\nSTOPTIME = 7\r\n");
    AddDocRun(d);
    d.Sym("c")->param() = 0.125;
    COutputView& page = d.Page();
    ShowPhasePlane(page, d);
    const Plot::Curve* nx = CurveNamed(page.GetPlot(), "y[x]:0");
    ASSERT_TRUE(nx && nx->data->count() > 0);
    EXPECT_NEAR(nx->data->y(0), 0.125, 1e-9);
}

// The worker runs the document's model while the page computes the nullclines of an earlier
// run: that run comes out as a run without the page does.
TEST(NullclinePage, NullclinesWhileTheWorkerRunsTheModel)
{
    PageDoc d("x' = y\r\ny' = -x\r\nINIT x = 0.5\r\nINIT y = 0\r\nSTOPTIME = 3000\r\nDT = 0.001\r\nDTOUT = 1\r\n");
    const RCPtr<::Run> reference = AddDocRun(d);
    const matrix<float>& ref = reference->output;
    const std::vector<float> last(ref.row(ref.rows - 1), ref.row(ref.rows - 1) + ref.columns);

    // One run of the model on the worker, kept in out.
    class Job : public RunSingle {
    public:
        Job(RunDocument* doc, RCPtr<::Run>* out) : RunSingle(doc), out(out) {}
        void run() override
        {
            m->notifier = this;
            RCPtr<::Run> r(new ::Run);
            r->execute(m, nullptr, nullptr);
            m->notifier = nullptr;
            *out = r;
        }
        RCPtr<::Run>* out;
    };
    Thread worker(&AppQueue(), [] {});
    RunProgress progress;
    run_doc_support::UseWorker(&worker, &progress);
    RCPtr<::Run> during;
    ASSERT_TRUE(worker.submit(new Job(&d.doc, &during)));
    {
        // Nullclines made anew as long as the run goes on; at least one while it went on.
        COutputView page(&d.Window());
        Run::Result* y = reference->findResult(SymID(d.Sym("y")));
        ASSERT_TRUE(y);
        int overlapped = 0;
        while (!worker.isIdle()) {
            y->nullclines.clear();
            ShowPhasePlane(page, d);
            ASSERT_TRUE(CurveNamed(page.GetPlot(), "y[x]:0"));
            if (!worker.isIdle())
                ++overlapped;
        }
        EXPECT_GE(overlapped, 1) << "the run ended before the page was done: make it longer";
    }
    worker.waitIdle();
    run_doc_support::UseWorker(nullptr, nullptr);
    AppQueue().DispatchMessages();
    ASSERT_TRUE(during);
    const matrix<float>& out = during->output;
    ASSERT_EQ(out.rows, ref.rows);
    EXPECT_EQ(std::vector<float>(out.row(out.rows - 1), out.row(out.rows - 1) + out.columns), last);
}
