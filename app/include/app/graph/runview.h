// The runs of a graph window as its pages read them, and the run-list text of its title and
// questions.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/graph/outputwindow.h"
#include "engine/rcobj.h"

class Run;

// A page's view of one run; it does not hold the run (the window does).
class RunView : public GraphRun {
public:
    explicit RunView(Run* run);
    ~RunView() override;
    GraphResult* FindResult(const VarID& v) override;
    std::string CurveSuffix() const override;
    bool ParamRange(int i, double& lowest, double& highest) const override;
    Run* GetRun() const { return run; }

private:
    class Result;
    Run* run;
    std::map<const void*, std::unique_ptr<Result>> results;
};

// "Run 2", "Runs 3-5", "Runs 3,7", "Runs 3..7", or empty; only the runs for which keep answers
// true are listed when it is given.
std::string RunListText(const std::vector<RCPtr<Run>>& runs, const std::function<bool(const Run*)>& keep = {});
// "Run %d: %d steps in %s seconds" for the last run, "No runs" without one.
std::string RunStatisticsText(const Run* last);
