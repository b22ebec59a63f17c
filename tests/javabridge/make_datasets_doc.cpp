// Writes a model document holding a vector dataset "#line" and a matrix dataset "#grid", for
// the scripts' tests: make_datasets_doc OUT.
#include <cstdio>
#include <string>

#include "app/doc/velmoradoc.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    CVelmoraDoc doc;
    doc.SetEquations("METHOD Euler\r\nDT = 0.5\r\nSTOPTIME = 1\r\nk = 2\r\nx' = k\r\nINIT x = 0\r\n");
    auto table = [](int rows, int columns) {
        matrix<float> m;
        m.resize(rows, columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                m.row(r)[c] = float(r * columns + c);
        return m;
    };
    DatasetManager& datasets = doc.GetDatasets();
    datasets.create1D(datasets.add("#line"), table(3, 2), 0, 1);
    datasets.create2D(datasets.add("#grid"), table(3, 3));
    std::string error;
    if (!doc.OnSaveDocument(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
