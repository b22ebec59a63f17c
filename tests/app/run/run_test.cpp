// Runs: results and their columns, continuing, shapes, and the dataset views.
#include "run_fixture.h"

using namespace run_test;

namespace {

// Checks a run object directly: Execute marks the symbols to record and computes the run on the
// test's own thread, without worker or batch. The tests then read its output table through the
// results, which map each symbol to its columns, and through the dataset views made from them. A
// run passed as previous is continued instead of starting afresh.
class Runs : public RunFixture {
protected:
    // A run of the document's model with the named symbols recorded.
    RCPtr<::Run> Execute(TestDoc* d, std::vector<std::string> names, ::Run* previous = nullptr)
    {
        // Marks left by an earlier run would add columns of their own. TIME is always recorded and
        // takes column 0, so the named symbols start at results[1].
        d->m->clear_results();
        d->Sym("TIME")->kind |= SK_OUTPUT;
        for (const std::string& n : names)
            d->Sym(n)->kind |= SK_OUTPUT;
        RCPtr<::Run> r(new ::Run);
        EXPECT_TRUE(r->execute(d->m.get(), previous, d));
        return r;
    }
};

}

TEST_F(Runs, ResultsTakeConsecutiveColumnsWithTheirDimensions)
{
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 1\nDT = 0.5\ns = TIME\ny[1..3] = i*TIME\n");
    RCPtr<::Run> r = Execute(d, {"s", "y"});
    // TIME, s and y take 1 + 1 + 3 columns: y begins at column 2 and the total is 5.
    ASSERT_EQ(r->results.size(), 3u);
    const ::Run::Result& s = *r->results[1];
    const ::Run::Result& y = *r->results[2];
    EXPECT_TRUE(s.dims.empty());
    EXPECT_EQ(s.elements, 1);
    EXPECT_EQ(s.firstColumn, 1);
    EXPECT_EQ(y.dims, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(y.elements, 3);
    EXPECT_EQ(y.firstColumn, 2);
    EXPECT_EQ(r->output.columns, 5);
    EXPECT_TRUE(r->ok);
    EXPECT_EQ(r->error, 0);
    // A measure does not matter for the lookup, since it is derived from the same columns; the
    // identifier of a parameter matches no result.
    EXPECT_EQ(r->findResult(SymID(d->Sym("y"), MEASURE_MAX)), &y);
    EXPECT_EQ(r->findResult(PrmID(d->Sym("y"))), nullptr);
    EXPECT_FALSE(r->hasShapeChanged());
    // The shape kept in the run now says 4 elements while the model still has 3.
    r->results[2]->dims[0].second = 4;
    EXPECT_TRUE(r->hasShapeChanged());
}

TEST_F(Runs, ArrayDatasetReadsTheLastRowAndNeverPastTheEnd)
{
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 1\nDT = 0.5\ny[2..4] = i*TIME\n");
    RCPtr<::Run> r = Execute(d, {"y"});
    // The element index serves as x and the last row as y. At TIME 1, y[i] = i, so the points run
    // from (2, 2) to (4, 4).
    RCPtr<XYDataset> v = r->results[1]->arrayDataset();
    ASSERT_EQ(v->count(), 3);
    EXPECT_EQ(v->x(0), 2);
    EXPECT_EQ(v->x(2), 4);
    EXPECT_EQ(v->y(0), 2);
    EXPECT_EQ(v->y(2), 4);
    // The view was made while there were rows; it has to consult the run's row count at each call.
    r->output.rows = 0;
    EXPECT_EQ(v->count(), 0);
}

TEST_F(Runs, FallingXGivesAReversedDatasetThatHoldsTheRun)
{
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 1\nDT = 0.5\nf = 1 - TIME\ng = TIME*TIME\n");
    RCPtr<::Run> r = Execute(d, {"f", "g"});
    ::Run* raw = r.get();
    const ::Run::Result* f = r->findResult(SymID(d->Sym("f")));
    const ::Run::Result* g = r->findResult(SymID(d->Sym("g")));
    // As x, f falls through 1, 0.5, 0, so the view runs from the last row to the first and x
    // rises. The first point is then f = 0 with g = 1. The other view has g as x, which already
    // rises.
    RCPtr<XYDataset> rev = g->dataset(f, 0);
    RCPtr<XYDataset> fwd = f->dataset(g, 0);
    EXPECT_NE(dynamic_cast<::Run::Result::DSrev*>(rev.get()), nullptr);
    EXPECT_EQ(dynamic_cast<::Run::Result::DSrev*>(fwd.get()), nullptr);
    r.reset();
    // The view keeps the run alive.
    ASSERT_EQ(rev->count(), 3);
    EXPECT_EQ(rev->x(0), 0);
    EXPECT_EQ(rev->x(2), 1);
    EXPECT_EQ(rev->y(0), 1);
    EXPECT_EQ(rev->y(2), 0);
    // One reference for each of the two views, the test's own having been released.
    EXPECT_EQ(raw->ref_count(), 2);
}

TEST_F(Runs, ContinueHoldsThePreviousRowsAndTotals)
{
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 1\nDT = 0.5\nx' = 1\nINIT x = 0\n");
    RCPtr<::Run> first = Execute(d, {"x"});
    // A known total, so that the continued run must show it was carried over, however fast the new
    // steps are.
    first->seconds = 1.5f;
    d->Sym("STOPTIME")->param() = 2;
    RCPtr<::Run> cont(new ::Run);
    ASSERT_TRUE(cont->execute(d->m.get(), first.get(), d));
    EXPECT_EQ(Column(*cont, 0), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    EXPECT_EQ(Column(*cont, 1), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    // Two steps of the first run and two new ones. The row at TIME 1, where the runs meet, appears
    // once.
    EXPECT_EQ(cont->steps, 4);
    EXPECT_GE(cont->seconds, 1.5f);
    EXPECT_EQ(first->output.rows, 3);
    // STOPTIME's range covers both runs.
    const ParamDefault* stop = d->Param("STOPTIME");
    // paramRanges runs parallel to the document's defaults, so the position there is the index.
    const size_t at = static_cast<size_t>(stop - d->defaults.data());
    EXPECT_EQ(cont->paramRanges[at], (std::pair<double, double>{1, 2}));
}

TEST_F(Runs, ParameterRangesSkipParametersTheMethodDoesNotUse)
{
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 1\nDT = 0.5\nx' = 1\nINIT x = 0\n");
    RCPtr<::Run> r = Execute(d, {"x"});
    const ParamDefault* tol = d->Param("TOLERANCE");
    const ParamDefault* dt = d->Param("DT");
    // A minimum above the maximum marks an empty range: Euler does not use TOLERANCE, so no value
    // was entered. DT was used with a single value, hence equal ends.
    EXPECT_GT(r->paramRanges[static_cast<size_t>(tol - d->defaults.data())].first,
              r->paramRanges[static_cast<size_t>(tol - d->defaults.data())].second);
    EXPECT_EQ(r->paramRanges[static_cast<size_t>(dt - d->defaults.data())], (std::pair<double, double>{0.5, 0.5}));
}

TEST_F(Runs, AnExceptionIsQueuedAndExecuteFails)
{
    TestDoc* d = Doc("STARTTIME = 2\nSTOPTIME = 1\nx' = 1\nINIT x = 0\n");
    d->Sym("TIME")->kind |= SK_OUTPUT;
    RCPtr<::Run> r(new ::Run);
    // Execute expects success, so the call is made directly here. The text becomes a message box
    // only when the queue is dispatched.
    EXPECT_FALSE(r->execute(d->m.get(), nullptr, d));
    AppQueue().DispatchMessages();
    EXPECT_EQ(messages, (std::vector<std::string>{"STOPTIME must be greater than or equal to STARTTIME"}));
}

TEST_F(Runs, CopyShapeAndCurveSuffix)
{
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 1\nDT = 0.5\ny[1..2] = i\n");
    RCPtr<::Run> r = Execute(d, {"y"});
    ::Run c;
    c.copyShape(*r, d);
    EXPECT_EQ(c.output.rows, 3);
    EXPECT_EQ(c.output.columns, 3);
    // The row limit depends on the width: 12 is three columns of four bytes, which keeps the
    // table's size within a 32-bit signed integer.
    EXPECT_EQ(c.output.max_rows, 2147483647 / 12);
    ASSERT_EQ(c.results.size(), 2u);
    EXPECT_EQ(c.results[1]->dims, r->results[1]->dims);
    // The copied results must refer to their new run, not to the one they were copied from.
    EXPECT_EQ(c.results[1]->run, &c);
    EXPECT_EQ(c.paramRanges, r->paramRanges);
    c.number = 3;
    EXPECT_EQ(c.curveSuffix(), ":3");
    c.label = "mean";
    EXPECT_EQ(c.curveSuffix(), ":3(mean)");
}

TEST_F(Runs, RangeCoversEveryElementAndRow)
{
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 1\nDT = 0.5\ny[1..2] = i*TIME - 1\n");
    RCPtr<::Run> r = Execute(d, {"y"});
    const ValueRange& v = r->results[1]->range();
    // y[1] takes -1, -0.5, 0 and y[2] takes -1, 0, 1, so the maximum comes from the second
    // element's last row. The smallest magnitude leaves zeros out, which are reported by their own
    // flag.
    EXPECT_EQ(v.min, -1);
    EXPECT_EQ(v.max, 1);
    // A logarithmic axis reads the smallest magnitude and the zero from it.
    EXPECT_EQ(v.minMagnitude, 0.5);
    EXPECT_TRUE(v.zero);
    EXPECT_FALSE(v.nonFinite);
}
