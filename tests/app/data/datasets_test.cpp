// Dataset manager: ids, names, kinds and the dataset record.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "app/data/datasets.h"
#include "app/graph/plot.h"
#include "app/storage/tagstream.h"

namespace {

// Follows datasets through their manager: ids and names, vector and matrix data, cached ranges and
// spectra, iteration, and the saved record. An entry is added first and filled by create1D or
// create2D afterwards, so it can exist without data, and several tests check that state. Table
// fills matrices with consecutive numbers that make expected cells easy to work out, ErrorOf turns
// an exception into its text, and Saved gives the bytes that save() writes.
matrix<float> Table(int rows, int columns, float start = 0)
{
    matrix<float> m;
    m.resize(rows, columns);
    // Counts along the rows: cell (r, c) holds start + r * columns + c, so the last cell of
    // Table(3, 4, 10) is 10 + 2 * 4 + 3 = 21.
    for (int i = 0; i < rows * columns; ++i)
        m.data[i] = start + i;
    return m;
}

// An empty result means that nothing was thrown.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(DatasetManager, IdsAreNeverGivenTwiceAndNamesIgnoreCase)
{
    DatasetManager dm;
    EXPECT_EQ(dm.add("#Data"), 0);
    // Discarding frees the name but not the id: the same name can be added again and gets 1.
    dm.discard(0);
    EXPECT_FALSE(dm.valid(0));
    EXPECT_EQ(dm.add("#data"), 1);
    EXPECT_EQ(dm.find("#DATA"), 1);
    EXPECT_EQ(dm.find("#other"), -1);
    EXPECT_EQ(ErrorOf([&] { dm.add("#DaTa"); }), "dataset name already exists");
    EXPECT_EQ(ErrorOf([&] { dm.name(0); }), "invalid dataset id");
    EXPECT_EQ(ErrorOf([&] { dm.is2D(7); }), "invalid dataset id");
    EXPECT_EQ(ErrorOf([&] { dm.get1D(-1); }), "invalid dataset id");
}

TEST(DatasetManager, RenameByCaseKeepsTheId)
{
    DatasetManager dm;
    const int a = dm.add("#data");
    const int b = dm.add("#other");
    // The entry's own name in another case is no duplicate, while the name of another entry is
    // refused in whatever case it comes.
    dm.rename(a, "#Data");
    EXPECT_EQ(dm.name(a), "#Data");
    EXPECT_EQ(dm.find("#data"), a);
    EXPECT_EQ(ErrorOf([&] { dm.rename(a, "#OTHER"); }), "dataset name already exists");
    EXPECT_EQ(dm.name(a), "#Data");
    dm.rename(b, "#third");
    EXPECT_EQ(dm.find("#other"), -1);
    EXPECT_EQ(dm.find("#Third"), b);
}

TEST(DatasetManager, KindsAndEntriesWithoutData)
{
    DatasetManager dm;
    const int v = dm.add("#v");
    const int m = dm.add("#m");
    const int empty = dm.add("#e");
    // x comes from column 2 and y from column 0. Row 1 of the table is 3, 4, 5, which gives the
    // point (5, 3) checked below.
    dm.create1D(v, Table(3, 3), 2, 0);
    dm.create2D(m, Table(2, 2));
    EXPECT_FALSE(dm.is2D(v));
    EXPECT_TRUE(dm.is2D(m));
    // Asking an empty entry for its kind is allowed and gives false; only fetching its data
    // throws.
    EXPECT_FALSE(dm.is2D(empty));
    RCPtr<XYDataset> d = dm.get1D(v);
    ASSERT_EQ(d->count(), 3);
    EXPECT_EQ(d->x(1), 5);
    EXPECT_EQ(d->y(1), 3);
    EXPECT_EQ(dm.get2D(m)->z(1, 1), 3);
    EXPECT_EQ(ErrorOf([&] { dm.get2D(v); }), "dataset is not 2D");
    EXPECT_EQ(ErrorOf([&] { dm.get1D(m); }), "dataset is not 1D");
    EXPECT_EQ(ErrorOf([&] { dm.fft(m); }), "dataset is not 1D");
    // A valid entry without a dataset answers with the same messages, never a null.
    EXPECT_EQ(ErrorOf([&] { dm.get1D(empty); }), "dataset is not 1D");
    EXPECT_EQ(ErrorOf([&] { dm.get2D(empty); }), "dataset is not 2D");
    EXPECT_EQ(ErrorOf([&] { dm.fft(empty); }), "dataset is not 1D");
    EXPECT_EQ(ErrorOf([&] { dm.create1D(v, Table(2, 2), 0, 2); }), "invalid dataset column");
    // A holder keeps a replaced dataset alive.
    dm.create1D(v, Table(1, 2), 0, 1);
    // d still refers to the first dataset with three points, while the manager now hands out the
    // new one with a single point.
    EXPECT_EQ(d->count(), 3);
    EXPECT_EQ(dm.get1D(v)->count(), 1);
}

TEST(DatasetManager, RangesAndSpectrumAreMadeOnce)
{
    DatasetManager dm;
    const int v = dm.add("#v");
    matrix<float> m = Table(4, 2);   // x 0 2 4 6, y 1 3 5 7
    // Makes y 1, 0, 5, 7. The zero becomes the minimum and sets the zero flag, but minMagnitude
    // passes over it and gives 1.
    m.row(1)[1] = 0;
    dm.create1D(v, m, 0, 1);
    const XYRange& r = dm.ranges(v);
    EXPECT_EQ(r.x.min, 0);
    EXPECT_EQ(r.x.max, 6);
    EXPECT_EQ(r.y.min, 0);
    EXPECT_EQ(r.y.max, 7);
    EXPECT_TRUE(r.y.zero);
    EXPECT_EQ(r.y.minMagnitude, 1);
    // The same address shows that the second call returns the kept ranges and doesn't build new
    // ones.
    EXPECT_EQ(&dm.ranges(v), &r);
    XYRange spectrum;
    RCPtr<DSFFT> f = dm.fft(v, &spectrum);
    EXPECT_EQ(f.get(), dm.fft(v).get());
    // Four points give 4 / 2 + 1 = 3 frequencies.
    ASSERT_EQ(f->count(), 3);
    EXPECT_EQ(spectrum.x.min, 0);
    EXPECT_DOUBLE_EQ(spectrum.x.max, f->x(2));
    const int m2 = dm.add("#m");
    dm.create2D(m2, Table(2, 2));
    EXPECT_EQ(ErrorOf([&] { dm.ranges(m2); }), "dataset is not 1D");
    EXPECT_EQ(ErrorOf([&] { dm.ranges(dm.add("#e")); }), "dataset is not 1D");
}

TEST(DatasetManager, IterationAndNameIndexFollowNameOrder)
{
    DatasetManager dm;
    dm.add("#b");
    dm.add("#A");
    dm.add("#c");
    dm.discard(2);
    // The ids are 0 for #b and 1 for #A, and #c is discarded. By name #A comes first, so iteration
    // gives 1, 0 and then -1 for the end.
    DatasetManager::Iter it(dm);
    EXPECT_EQ(it.next(), 1);
    EXPECT_EQ(it.next(), 0);
    EXPECT_EQ(it.next(), -1);
    // nameIndex takes an id and returns its position in that order.
    EXPECT_EQ(dm.nameIndex(1), 0);
    EXPECT_EQ(dm.nameIndex(0), 1);
}

std::string Saved(const DatasetManager& dm)
{
    std::ostringstream o;
    TagWriter w(o);
    dm.save(w, 14);
    w.finish();
    return o.str();
}

TEST(DatasetManager, RecordRenumbersLiveDatasets)
{
    DatasetManager dm;
    // The ids become 0, 1, 2 and 3. With 1 discarded, the record numbers the remaining three 0, 1
    // and 2.
    dm.create1D(dm.add("#zero"), Table(4, 2), 0, 1);
    dm.add("#gone");
    dm.discard(1);
    dm.create2D(dm.add("#two"), Table(3, 4, 10));
    dm.add("#nodata");
    const std::string s = Saved(dm);

    std::istringstream in(s);
    TagReader root(in);
    TagReader rec(root, 14);
    ASSERT_EQ(rec.entries().size(), 3u);
    TagReader r0(rec, 0), r1(rec, 1), r2(rec, 2);
    EXPECT_EQ(r0.readString(0), "#zero");
    // Only a matrix dataset carries this flag; a vector dataset leaves it out.
    EXPECT_FALSE(r0.find(2, TAG_BOOL));
    matrix<float> m;
    ASSERT_TRUE(r0.readFloatMatrix(1, m));
    EXPECT_EQ(m.rows, 4);
    EXPECT_EQ(m.columns, 2);
    EXPECT_EQ(r1.readString(0), "#two");
    EXPECT_TRUE(r1.readBool(2, false));
    // The entry without data stores its name alone.
    EXPECT_EQ(r2.entries().size(), 1u);

    DatasetManager back;
    back.load(rec);
    EXPECT_EQ(back.find("#zero"), 0);
    // Loading takes the ids from the record, so #two has moved from 2 to 1. An id held from before
    // a save may not fit the loaded manager.
    EXPECT_EQ(back.find("#two"), 1);
    EXPECT_EQ(back.find("#nodata"), 2);
    EXPECT_EQ(back.get1D(0)->y(3), 7);
    EXPECT_TRUE(back.is2D(1));
    EXPECT_EQ(back.get2D(1)->z(2, 3), 21);
    EXPECT_FALSE(back.hasData(2));
    // Saving what was loaded gives the same bytes, so the record keeps all that save() writes.
    EXPECT_EQ(Saved(back), s);
}

TEST(DatasetManager, LoadFailures)
{
    // Builds a stream with a single record, tag 0, that f fills. The inner writer is finished
    // before the outer one that contains it.
    auto record = [](const std::function<void(TagWriter&)>& f) {
        std::ostringstream o;
        TagWriter w(o);
        TagWriter rec(w, 0);
        f(rec);
        rec.finish();
        w.finish();
        return o.str();
    };
    const std::string twice = record([](TagWriter& rec) {
        for (int k = 0; k < 2; ++k) {
            TagWriter r(rec, k);
            // The two names differ only in case, so loading the second one clashes with the first.
            r.writeString(0, k ? "#X" : "#x");
            r.finish();
        }
    });
    const std::string oneColumn = record([](TagWriter& rec) {
        TagWriter r(rec, 0);
        r.writeString(0, "#x");
        // A vector dataset needs an x and a y column; a single one is reported as a corrupt file.
        r.writeFloatMatrix(1, Table(3, 1));
        r.finish();
    });
    for (const auto& c : {std::make_pair(twice, "dataset name already exists"),
                          std::make_pair(oneColumn, "corrupt file")}) {
        std::istringstream in(c.first);
        TagReader root(in);
        DatasetManager dm;
        EXPECT_EQ(ErrorOf([&] { dm.load(TagReader(root, 0)); }), c.second);
    }
}

}
