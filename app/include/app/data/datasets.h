// A document's imported datasets: vector and matrix datasets known by name and by id.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data/dsfft.h"
#include "app/data/rchandle.h"
#include "engine/matrix.h"
#include "engine/model.h"
#include "engine/xydataset.h"

class TagReader;
class TagWriter;
struct XYRange;

// Names are unique without regard to case; an id is never given twice while the manager lives.
// Every operation taking an id raises runtime_error "invalid dataset id" for one not valid.
class DatasetManager {
public:
    // A vector dataset: n (x, y) points.
    class DS1 : public XYDataset {
    public:
        DS1(const matrix<float>& m, int xColumn, int yColumn);
        ~DS1() override;
        int32_t count() const override { return static_cast<int32_t>(points.size() / 2); }
        double x(int32_t i) const override { return points[2 * i]; }
        double y(int32_t i) const override { return points[2 * i + 1]; }

        // The x and y value ranges, the spectrum and its ranges: each made on first use.
        const XYRange& ranges();
        RCPtr<DSFFT> fft();
        const XYRange& fftRanges();

    private:
        std::vector<float> points;   // x, y, x, y, ...
        std::unique_ptr<XYRange> range;
        RCPtr<DSFFT> spectrum;
        std::unique_ptr<XYRange> spectrumRange;
    };

    // A matrix dataset over a copy of a float matrix.
    class DS2 : public XYZDataset {
    public:
        explicit DS2(const matrix<float>& m);
        ~DS2() override;
        int32_t rows() const override { return data.rows; }
        int32_t cols() const override { return data.columns; }
        double z(int32_t r, int32_t c) const override { return data.row(r)[c]; }
        const matrix<float>& values() const { return data; }

    private:
        matrix<float> data;
    };

    // Walks the ids in name order.
    class Iter {
    public:
        explicit Iter(const DatasetManager& m);
        // The current id and advances; -1 at the end.
        int next();

    private:
        const DatasetManager& manager;
        std::map<std::string, int, name_less>::const_iterator at;
    };

    DatasetManager();
    ~DatasetManager();
    DatasetManager(const DatasetManager&) = delete;
    DatasetManager& operator=(const DatasetManager&) = delete;

    // A new entry without data; "dataset name already exists" when the name is taken.
    int add(const std::string& name);
    // One point per matrix row from the two columns; replaces the entry's dataset.
    void create1D(int id, const matrix<float>& m, int xColumn, int yColumn);
    void create2D(int id, const matrix<float>& m);
    // A change of letter case only keeps the entry; another name must be free.
    void rename(int id, const std::string& name);
    void discard(int id);

    bool valid(int id) const;
    bool is2D(int id) const;
    // True when the entry holds a dataset (an added entry has none until it is created).
    bool hasData(int id) const;
    int find(const std::string& name) const;   // -1 when none
    const std::string& name(int id) const;
    int nameIndex(int id) const;
    // "dataset is not 1D" / "dataset is not 2D" for the other kind or no dataset.
    RCPtr<XYDataset> get1D(int id) const;
    RCPtr<XYZDataset> get2D(int id) const;
    // Of a vector dataset; "dataset is not 1D" otherwise.
    const XYRange& ranges(int id);
    // The spectrum; its value ranges copied to range when given.
    RCPtr<DSFFT> fft(int id, XYRange* range = nullptr);

    // The dataset record: one nested record per live dataset, numbered in id order.
    void save(TagWriter& parent, int itemId) const;
    // Adds the stored datasets in record order (ids 0, 1, 2, ... on an empty manager).
    void load(const TagReader& record);

private:
    typedef std::map<std::string, int, name_less> NameMap;
    struct Entry {
        NameMap::iterator name;   // names.end() when discarded
        RCHandle handle;
        RCObj* dataset = nullptr;
    };

    const Entry& entry(int id) const;
    Entry& entry(int id);
    void replace(int id, RCObj* dataset);
    DS1& vector1D(int id) const;

    NameMap names;
    std::vector<Entry> entries;
};
