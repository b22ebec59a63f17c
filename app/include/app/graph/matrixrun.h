// A run held as its output matrix (column 0 the independent variable, then one column group
// per recorded symbol in symbol order): the results a graph page reads, for runs made
// outside a document (vrun, tests).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/graph/outputwindow.h"
#include "engine/matrix.h"
#include "engine/rcobj.h"

class model;
class symbol;

class MatrixRun : public GraphRun {
public:
    struct Column {
        symbol* sym;
        int first;             // first output column
        int elements;
        bool array;
    };
    // The output shared by the run's datasets.
    struct Output : RCObj {
        matrix<float> values;
    };

    // The recorded symbols of m (its output flags) over the output of one of its runs.
    MatrixRun(model& m, const matrix<float>& output, int number, const std::string& label = std::string());
    ~MatrixRun() override;

    GraphResult* FindResult(const VarID& v) override;
    std::string CurveSuffix() const override;
    bool ParamRange(int i, double& lowest, double& highest) const override;
    // Lowest and highest of each document parameter, in the document's order.
    std::vector<std::pair<double, double>> paramRanges;

    int Rows() const { return output->values.rows; }

private:
    class Result;
    int number;
    std::string label;
    RCPtr<Output> output;
    std::vector<Result*> results;
};
