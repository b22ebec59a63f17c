// Tag stream writer and reader.
#include "app/storage/tagstream.h"

#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace {

// Stores records as typed items in a seekable stream, each record with a directory that maps item
// ids to offsets. A writer puts items out as they come and the directory at finish, so a nested
// record must be finished before its parent; the root ends with an eight-byte trailer that gives
// its directory's position. A reader starts from that trailer, loads the directory and seeks to
// items on demand. Nested readers share the stream and its position, so a value has to be read
// right after its lookup. They also share the counters that bound how much a damaged stream can
// make them read.
[[noreturn]] void corrupt() { throw std::runtime_error("corrupt file"); }

// What strings read again through other entries may add up to, beyond the stream's own size:
// pooled names and a few equal embedded objects fit, a directory aimed at one string does not.
constexpr int64_t kAgainFactor = 4;
// Lets small streams share strings freely: with 1000 bytes the limit is 4 * 1000 + 65536 = 69536.
constexpr int64_t kAgainSlack = 64 * 1024;
// Counted for each string read again, besides its bytes: the cost of a copy even when empty.
constexpr int64_t kCopyCost = 16;

}

// One object serves the root reader and the readers nested in it, so the limits hold for the
// stream as a whole and not per record.
struct TagReader::Walk {
    std::unordered_set<uint64_t> entries;   // (directory offset, item id) of every entry read
    std::unordered_set<int32_t> items;      // offsets of the items they led to
    int64_t fresh = 0;   // bytes of items read for the first time, directories included
    int64_t again = 0;   // bytes of strings read through another entry than the first
};

// ---- TagWriter

TagWriter::TagWriter(std::ostream& o) : out(o), parent(nullptr), id(0), pool(std::make_shared<Pool>())
{
    // Failed writes throw from here on, which is why the write methods do not check the stream.
    out.exceptions(std::ios::failbit | std::ios::badbit);
}

// Nothing is entered in the parent until finish. The pool is shared, so a string written in one
// record can be referred to from another.
TagWriter::TagWriter(TagWriter& p, int i) : out(p.out), parent(&p), id(i), pool(p.pool)
{
    out.exceptions(std::ios::failbit | std::ios::badbit);
}

TagWriter::~TagWriter() = default;

int32_t TagWriter::position()
{
    const std::streamoff p = out.tellp();
    if (p < 0)
        throw std::runtime_error("stream not seekable");
    if (p > 0x7FFFFFFF)
        throw std::range_error("int too large");
    return static_cast<int32_t>(p);
}

// The low bits of the first byte tell the length: 0 for one byte (-64 to 63), 01 for two (-8192 to
// 8191), 011 for four (-268435456 to 268435455). So 5 becomes 0A, 100 becomes 91 01 and 10000
// becomes 83 38 01 00.
void TagWriter::writeVarint(std::ostream& out, int32_t v)
{
    const int32_t w1 = static_cast<int32_t>(static_cast<uint32_t>(v) << 1);
    // The value fits when narrowing and shifting back returns it: 100 doubled is 200, which
    // narrows to -56 and gives -28, so the next form is tried.
    if (static_cast<int8_t>(w1) >> 1 == v) {
        out.put(static_cast<char>(w1));
        return;
    }
    const int32_t w2 = static_cast<int32_t>(static_cast<uint32_t>(v) << 2) + 1;
    if (static_cast<int16_t>(w2) >> 2 == v) {
        out.put(static_cast<char>(w2 & 0xFF));
        out.put(static_cast<char>((w2 >> 8) & 0xFF));
        return;
    }
    // In 64 bits, as v * 8 can exceed an int32_t.
    const int64_t w4 = static_cast<int64_t>(v) * 8 + 3;
    if (w4 >= INT32_MIN && w4 <= INT32_MAX) {
        const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(w4));
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((u >> (8 * i)) & 0xFF));
        return;
    }
    throw std::range_error("int too large");
}

void TagWriter::addId(int i, int32_t offset)
{
    if (!directory.emplace(i, offset).second)
        throw std::logic_error("duplicate item id");
}

int32_t TagWriter::beginItem(int i, int type)
{
    // The offset is that of the type code, and the id is entered before anything is written, so a
    // duplicate id leaves no bytes behind.
    const int32_t at = position();
    addId(i, at);
    writeVarint(type);
    return at;
}

void TagWriter::writeDirectory()
{
    writeVarint(static_cast<int32_t>(directory.size()));
    // The reader accepts ascending ids only, so the order of iteration here is part of the format.
    for (const auto& e : directory) {
        writeVarint(e.first);
        writeVarint(e.second);
    }
}

void TagWriter::finish()
{
    if (finished)
        throw std::logic_error("record already finished");
    if (parent) {
        // The record's own items are already in the stream; its directory follows the type code
        // directly, where the nested reader looks for it.
        parent->beginItem(id, TAG_RECORD);
        writeDirectory();
    } else {
        // Strings need the pool, so they have to be written before the root is finished.
        pool.reset();
        const int32_t p = position();
        writeDirectory();
        const int32_t q = position();
        writeVarint(p);
        // Pads the position to eight bytes: a directory at 100 takes two bytes and six zeros. The
        // reader seeks to eight bytes before the end, so nothing may follow.
        while (position() < q + 8)
            out.put(0);
    }
    finished = true;
}

void TagWriter::writeInt(int i, int32_t v)
{
    beginItem(i, TAG_INT);
    writeVarint(v);
}

void TagWriter::writeFloat(int i, float v)
{
    beginItem(i, TAG_FLOAT);
    // The bytes go out as they lie in memory, so the format carries the machine's byte order.
    out.write(reinterpret_cast<const char*>(&v), 4);
}

void TagWriter::writeDouble(int i, double v)
{
    beginItem(i, TAG_DOUBLE);
    out.write(reinterpret_cast<const char*>(&v), 8);
}

void TagWriter::writeString(int i, const std::string& s)
{
    // An equal string already written is not stored again: this id gets the offset of the first
    // copy.
    const auto it = pool->find(s);
    if (it != pool->end()) {
        addId(i, it->second);
        return;
    }
    // The largest length a varint can hold, checked before the item is begun.
    if (s.size() > 0x0FFFFFFF)
        throw std::range_error("int too large");
    const int32_t at = beginItem(i, TAG_STRING);
    writeVarint(static_cast<int32_t>(s.size()));
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
    pool->emplace(s, at);
}

void TagWriter::writeBool(int i, bool v)
{
    beginItem(i, TAG_BOOL);
    writeVarint(v ? 1 : 0);
}

void TagWriter::writeRect(int i, const TagRect& r)
{
    beginItem(i, TAG_RECT);
    writeVarint(r.left);
    writeVarint(r.top);
    writeVarint(r.right);
    writeVarint(r.bottom);
}

void TagWriter::writeFloatMatrix(int i, const matrix<float>& m)
{
    beginItem(i, TAG_MATRIX);
    writeVarint(m.rows);
    writeVarint(m.columns);
    // An empty matrix consists of its two sizes alone.
    if (m.rows > 0 && m.columns > 0)
        out.write(reinterpret_cast<const char*>(m.data),
                  static_cast<std::streamsize>(static_cast<int64_t>(m.rows) * m.columns * 4));
}

// ---- TagReader

TagReader::TagReader(std::istream& i) : in(i), walk(std::make_shared<Walk>())
{
    // An end-of-file state left by earlier use would make the seek fail.
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0)
        corrupt();
    total = end;
    if (total < 8)
        corrupt();
    seek(total - 8);
    const int32_t at = readVarint();
    readDirectory(at);
    // The bytes of the root directory, taken from the stream position just behind it.
    walk->fresh = total - remaining() - at;
}

TagReader::TagReader(const TagReader& parent, int i) : in(parent.in), total(parent.total), walk(parent.walk)
{
    // Without such an item the directory stays empty, so reads from this record yield their
    // defaults.
    const int32_t item = parent.locate(i, TAG_RECORD);
    if (item < 0)
        return;
    const std::streamoff p = in.tellg();
    if (p < 0)
        corrupt();
    // Refused before its directory is read when another entry reached it first.
    const int reached = parent.reach(item, i);
    if (reached == REACHED_AGAIN)
        corrupt();
    // The directory follows its type code directly.
    readDirectory(static_cast<int32_t>(p));
    charge(reached, total - remaining() - p, false);
}

// Tells a repeated read through the same entry, which costs nothing, from a second entry that
// leads to an item already read.
int TagReader::reach(int32_t offset, int i) const
{
    // Directory offset in the upper half, id in the lower. The unsigned cast keeps the sign of a
    // negative id out of the upper half.
    const uint64_t entry = (static_cast<uint64_t>(static_cast<uint32_t>(where)) << 32) | static_cast<uint32_t>(i);
    if (!walk->entries.insert(entry).second)
        return REACHED_BEFORE;
    return walk->items.insert(offset).second ? REACHED_FIRST : REACHED_AGAIN;
}

// Only strings pass shared as true, since they are the only items the writer gives several
// entries.
void TagReader::charge(int reached, int64_t bytes, bool shared) const
{
    switch (reached) {
    case REACHED_FIRST:
        // Items of a sound stream do not overlap: together they hold at most its size.
        walk->fresh += bytes;
        if (walk->fresh > total)
            corrupt();
        break;
    case REACHED_AGAIN:
        if (!shared)
            corrupt();
        walk->again += bytes + kCopyCost;
        if (walk->again > kAgainFactor * total + kAgainSlack)
            corrupt();
        break;
    default:
        break;
    }
}

void TagReader::seek(int64_t offset) const
{
    if (offset < 0 || offset >= total)
        corrupt();
    // A read past the end leaves the stream failed; clearing it lets the next lookup work.
    in.clear();
    in.seekg(offset);
    if (!in)
        corrupt();
}

int64_t TagReader::remaining() const
{
    const std::streamoff p = in.tellg();
    if (p < 0 || p > total)
        corrupt();
    return total - p;
}

int32_t TagReader::readVarint() const
{
    const int b = in.get();   // the end of the stream gives -1: every low bit set
    // The cast restores the sign: 0x7E gives 63 and 0x80 gives -64.
    if ((b & 1) == 0)
        return static_cast<int8_t>(b) >> 1;
    if ((b & 2) == 0) {
        const int c = in.get();
        if (c < 0)
            corrupt();
        // The first byte holds the low six bits, hence the factor 64; 91 01 gives 64 + 36 = 100.
        return static_cast<int8_t>(c) * 64 + ((b & 0xFF) >> 2);
    }
    if ((b & 4) == 0) {
        unsigned char rest[3];
        readBytes(rest, 3);
        // Five bits come from the first byte, then eight from each other byte, the last one
        // signed.
        return ((b & 0xFF) >> 3) + rest[0] * 32 + rest[1] * 8192 + static_cast<int8_t>(rest[2]) * 2097152;
    }
    throw std::range_error("int too large");
}

void TagReader::readBytes(void* to, int64_t n) const
{
    if (n < 0 || n > remaining())
        corrupt();
    in.read(static_cast<char*>(to), static_cast<std::streamsize>(n));
    if (in.gcount() != n)
        corrupt();
}

void TagReader::readDirectory(int32_t at)
{
    seek(at);
    const int32_t n = readVarint();
    // Each entry takes at least two bytes.
    if (n < 0 || static_cast<int64_t>(n) * 2 > remaining())
        corrupt();
    // The check above bounds n by half the bytes left, so a false count cannot demand a huge
    // allocation.
    directory.reserve(n);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = readVarint();
        const int32_t offset = readVarint();
        if (offset < 0 || offset >= total)
            corrupt();
        // The lookup relies on ascending ids.
        if (!directory.empty() && directory.back().first >= i)
            corrupt();
        directory.emplace_back(i, offset);
    }
    where = at;
}

int32_t TagReader::typeAt(int32_t offset) const
{
    seek(offset);
    return readVarint();
}

bool TagReader::find(int i, int type) const { return locate(i, type) >= 0; }

// Finds the item by binary search and leaves the stream at its value. A missing id gives -1, but
// an id present with another type throws.
int32_t TagReader::locate(int i, int type) const
{
    size_t lo = 0, hi = directory.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (directory[mid].first < i)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == directory.size() || directory[lo].first != i)
        return -1;
    if (typeAt(directory[lo].second) != type)
        throw std::runtime_error("type mismatch");
    return directory[lo].second;
}

int32_t TagReader::readInt(int i, int32_t def) const
{
    return find(i, TAG_INT) ? readVarint() : def;
}

float TagReader::readFloat(int i, float def) const
{
    if (!find(i, TAG_FLOAT))
        return def;
    float v;
    readBytes(&v, 4);
    return v;
}

double TagReader::readDouble(int i, double def) const
{
    if (!find(i, TAG_DOUBLE))
        return def;
    double v;
    readBytes(&v, 8);
    return v;
}

bool TagReader::readBool(int i, bool def) const
{
    return find(i, TAG_BOOL) ? readVarint() != 0 : def;
}

std::string TagReader::readString(int i) const
{
    const int32_t item = locate(i, TAG_STRING);
    if (item < 0)
        return std::string();
    const int32_t n = readVarint();
    if (n < 0 || n > remaining())
        corrupt();
    // Charged before the allocation, so a refused string costs no memory.
    charge(reach(item, i), n, true);
    std::string s(static_cast<size_t>(n), '\0');
    readBytes(&s[0], n);
    return s;
}

bool TagReader::readRect(int i, TagRect& r) const
{
    if (!find(i, TAG_RECT))
        return false;
    // Filled apart, so the caller's rectangle stays unchanged if a read throws.
    TagRect t;
    t.left = readVarint();
    t.top = readVarint();
    t.right = readVarint();
    t.bottom = readVarint();
    r = t;
    return true;
}

bool TagReader::readFloatMatrix(int i, matrix<float>& m) const
{
    const int32_t item = locate(i, TAG_MATRIX);
    if (item < 0)
        return false;
    const int32_t rows = readVarint();
    const int32_t columns = readVarint();
    // Each size is at most 2^28 in magnitude, so the product fits 64 bits.
    const int64_t bytes = static_cast<int64_t>(rows) * columns * 4;
    if (rows < 0 || columns < 0 || bytes > remaining())
        corrupt();
    charge(reach(item, i), bytes, false);
    matrix<float> t;
    t.resize(rows, columns);
    if (bytes > 0)
        readBytes(t.data, bytes);
    m = std::move(t);
    return true;
}
