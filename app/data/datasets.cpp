// The dataset manager, its vector and matrix datasets and the dataset record.
#include "app/data/datasets.h"

#include <iterator>
#include <stdexcept>

#include "app/data/valuerange.h"
#include "app/storage/tagstream.h"

// ---- DS1, DS2

DatasetManager::DS1::DS1(const matrix<float>& m, int xColumn, int yColumn)
{
    if (xColumn < 0 || yColumn < 0 || xColumn >= m.columns || yColumn >= m.columns)
        throw std::runtime_error("invalid dataset column");
    // Points are stored as x, y pairs, so each row takes two places.
    points.reserve(2 * static_cast<size_t>(m.rows));
    for (int r = 0; r < m.rows; ++r) {
        points.push_back(m.row(r)[xColumn]);
        points.push_back(m.row(r)[yColumn]);
    }
}

DatasetManager::DS1::~DS1() = default;

// Computed on the first call and kept. The range is filled in a local first, so an exception from
// AddDataset does not leave a half-filled one behind.
const XYRange& DatasetManager::DS1::ranges()
{
    if (!range) {
        std::unique_ptr<XYRange> r(new XYRange);
        r->AddDataset(*this);
        range = std::move(r);
    }
    return *range;
}

RCPtr<DSFFT> DatasetManager::DS1::fft()
{
    if (!spectrum)
        spectrum = RCPtr<DSFFT>(new DSFFT(RCPtr<XYDataset>(this)));
    return spectrum;
}

const XYRange& DatasetManager::DS1::fftRanges()
{
    if (!spectrumRange) {
        RCPtr<DSFFT> f = fft();
        std::unique_ptr<XYRange> r(new XYRange);
        r->AddDataset(*f);
        spectrumRange = std::move(r);
    }
    return *spectrumRange;
}

DatasetManager::DS2::DS2(const matrix<float>& m) : data(m) {}
DatasetManager::DS2::~DS2() = default;

// ---- Iter

DatasetManager::Iter::Iter(const DatasetManager& m) : manager(m), at(m.names.begin()) {}

// Walks in name order, not id order, and returns -1 at the end. Renaming or discarding the entry
// it stands on would invalidate the iterator.
int DatasetManager::Iter::next()
{
    if (at == manager.names.end())
        return -1;
    return (at++)->second;
}

// ---- DatasetManager

DatasetManager::DatasetManager() = default;
DatasetManager::~DatasetManager() = default;

const DatasetManager::Entry& DatasetManager::entry(int id) const
{
    if (!valid(id))
        throw std::runtime_error("invalid dataset id");
    return entries[id];
}

DatasetManager::Entry& DatasetManager::entry(int id)
{
    if (!valid(id))
        throw std::runtime_error("invalid dataset id");
    return entries[id];
}

// A discarded entry keeps its place in entries with its name set to names.end(), which is what
// marks it as dead here.
bool DatasetManager::valid(int id) const
{
    return id >= 0 && id < static_cast<int>(entries.size()) && entries[id].name != names.end();
}

// An id is an index into entries. New entries go at the end and dead ones are not reused, so an id
// already handed out does not come to mean another dataset.
int DatasetManager::add(const std::string& n)
{
    if (names.count(n))
        throw std::runtime_error("dataset name already exists");
    const int id = static_cast<int>(entries.size());
    entries.emplace_back();
    entries.back().name = names.emplace(n, id).first;
    return id;
}

void DatasetManager::replace(int id, RCObj* dataset)
{
    Entry& e = entry(id);
    // The handle keeps the object alive and drops the previous one; the plain pointer beside it is
    // for the type checks and must change with it.
    e.handle.assign(dataset);
    e.dataset = dataset;
}

void DatasetManager::create1D(int id, const matrix<float>& m, int xColumn, int yColumn)
{
    // Checks the id before anything is allocated; otherwise replace would throw with the new
    // object owned by nobody. Bad columns throw in the DS1 constructor, before the old data is
    // touched.
    entry(id);
    replace(id, new DS1(m, xColumn, yColumn));
}

void DatasetManager::create2D(int id, const matrix<float>& m)
{
    entry(id);
    replace(id, new DS2(m));
}

void DatasetManager::rename(int id, const std::string& n)
{
    Entry& e = entry(id);
    // A name that compares equal to the entry's own is let through, so that its spelling can
    // change.
    if (cstring::cmp(n, e.name->first) != 0 && names.count(n))
        throw std::runtime_error("dataset name already exists");
    // Keys are constant: the entry goes out and comes back under the new spelling.
    names.erase(e.name);
    e.name = names.emplace(n, id).first;
}

// Afterwards the id is invalid, and the accessors that go through entry() throw for it.
void DatasetManager::discard(int id)
{
    Entry& e = entry(id);
    names.erase(e.name);
    e.name = names.end();
    e.handle.release();
    e.dataset = nullptr;
}

bool DatasetManager::is2D(int id) const
{
    return dynamic_cast<DS2*>(entry(id).dataset) != nullptr;
}

bool DatasetManager::hasData(int id) const
{
    return entry(id).dataset != nullptr;
}

int DatasetManager::find(const std::string& n) const
{
    const auto it = names.find(n);
    return it == names.end() ? -1 : it->second;
}

const std::string& DatasetManager::name(int id) const
{
    return entry(id).name->first;
}

// The position in name order, found by stepping through the map. It can shift whenever a name is
// added, renamed or discarded.
int DatasetManager::nameIndex(int id) const
{
    NameMap::const_iterator it = entry(id).name;
    return static_cast<int>(std::distance(names.cbegin(), it));
}

RCPtr<XYDataset> DatasetManager::get1D(int id) const
{
    return RCPtr<XYDataset>(&vector1D(id));
}

RCPtr<XYZDataset> DatasetManager::get2D(int id) const
{
    DS2* d = dynamic_cast<DS2*>(entry(id).dataset);
    if (!d)
        throw std::runtime_error("dataset is not 2D");
    return RCPtr<XYZDataset>(d);
}

// An entry without data also throws here, as dynamic_cast gives null for a null pointer.
DatasetManager::DS1& DatasetManager::vector1D(int id) const
{
    DS1* d = dynamic_cast<DS1*>(entry(id).dataset);
    if (!d)
        throw std::runtime_error("dataset is not 1D");
    return *d;
}

const XYRange& DatasetManager::ranges(int id) { return vector1D(id).ranges(); }

// The range is optional; with null the spectrum's ranges are not computed.
RCPtr<DSFFT> DatasetManager::fft(int id, XYRange* range)
{
    DS1& d = vector1D(id);
    RCPtr<DSFFT> f = d.fft();
    if (range)
        *range = d.fftRanges();
    return f;
}

void DatasetManager::save(TagWriter& parent, int itemId) const
{
    TagWriter w(parent, itemId);
    int k = 0;
    for (int id = 0; id < static_cast<int>(entries.size()); ++id) {
        if (!valid(id))
            continue;
        const Entry& e = entries[id];
        // Records are numbered without gaps, so ids are not preserved: if id 1 of 0, 1 and 2 was
        // discarded, id 2 is written as record 1.
        TagWriter r(w, k++);
        r.writeString(0, e.name->first);
        if (const DS2* d2 = dynamic_cast<const DS2*>(e.dataset)) {
            r.writeFloatMatrix(1, d2->values());
            r.writeBool(2, true);
        } else if (const DS1* d1 = dynamic_cast<const DS1*>(e.dataset)) {
            // A vector is written as a two-column matrix, x then y, which is why load passes
            // columns 0 and 1. Item 2 is written only for matrices, and load takes its absence as
            // false.
            matrix<float> m;
            m.resize(d1->count(), 2);
            for (int i = 0; i < d1->count(); ++i) {
                m.row(i)[0] = static_cast<float>(d1->x(i));
                m.row(i)[1] = static_cast<float>(d1->y(i));
            }
            r.writeFloatMatrix(1, m);
        }
        // An entry without data keeps its name alone.
        r.finish();
    }
    w.finish();
}

void DatasetManager::load(const TagReader& record)
{
    for (const auto& e : record.entries()) {
        TagReader r(record, e.first);
        // Adds to what the manager already holds, so a name already present throws.
        const int id = add(r.readString(0));
        matrix<float> m;
        // No matrix means the entry was saved without data; it keeps its name and id.
        if (!r.readFloatMatrix(1, m))
            continue;
        if (r.readBool(2, false))
            create2D(id, m);
        else if (m.columns < 2)
            throw std::runtime_error("corrupt file");
        else
            create1D(id, m, 0, 1);
    }
}
