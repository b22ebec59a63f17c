// Tag stream: typed items named by ids, a directory per record and an 8-byte trailer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/matrix.h"

// A rectangle item: left, top, right, bottom.
struct TagRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const TagRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// ORDER TAGTYPE: the type codes of the stream.
enum TagType {
    TAG_INT = -1,
    TAG_FLOAT = -2,
    TAG_DOUBLE = -3,
    TAG_STRING = -4,
    TAG_RECORD = -5,
    TAG_BOOL = 0,
    TAG_RECT = 1,
    TAG_MATRIX = 2,
};

// Writes one record. A root writer finishes with its directory and the trailer; a nested writer
// enters itself into its parent. Nothing is written until finish(): a writer destroyed without
// it leaves its record out (the destructor never writes and never throws).
class TagWriter {
public:
    // Root writer; the stream throws on failure from now on.
    explicit TagWriter(std::ostream& out);
    // Writer of the record that becomes item id of parent.
    TagWriter(TagWriter& parent, int id);
    ~TagWriter();
    TagWriter(const TagWriter&) = delete;
    TagWriter& operator=(const TagWriter&) = delete;

    // Completes the record: nested, the type code and directory here, entered into the parent;
    // root, the directory and the trailer. Once only.
    void finish();

    void writeInt(int id, int32_t v);
    void writeFloat(int id, float v);
    void writeDouble(int id, double v);
    void writeString(int id, const std::string& s);   // pooled across the whole root
    void writeBool(int id, bool v);
    void writeRect(int id, const TagRect& r);
    void writeFloatMatrix(int id, const matrix<float>& m);

    // range_error "int too large" outside the 29-bit range.
    static void writeVarint(std::ostream& out, int32_t v);

private:
    typedef std::map<std::string, int32_t> Pool;

    void addId(int id, int32_t offset);
    int32_t beginItem(int id, int type);
    void writeVarint(int32_t v) { writeVarint(out, v); }
    void writeDirectory();
    int32_t position();

    std::ostream& out;
    TagWriter* parent;
    int id;
    std::map<int, int32_t> directory;
    std::shared_ptr<Pool> pool;
    bool finished = false;
};

// Reads one record. Every count, length and offset is checked against the stream: a damaged
// stream gives runtime_error "corrupt file" (or "int too large" for a bad varint), never a read
// past the data or an allocation it cannot back. The readers of one root share a record of what
// they reached, so that a small stream cannot make them read far more than it holds: a record or
// matrix reached through a second directory entry is corrupt (the writer never shares them);
// strings are pooled, so one may be reached through many entries, but what that reads again is
// limited to a few times the stream's size; items whose data overlap count against the stream's
// size once more. Reading the same entry again costs nothing.
class TagReader {
public:
    // Root reader over a whole stream, its trailer in the last 8 bytes.
    explicit TagReader(std::istream& in);
    // Reader of item id of parent; empty when parent has no such item.
    TagReader(const TagReader& parent, int id);

    int32_t readInt(int id, int32_t def) const;
    float readFloat(int id, float def) const;
    double readDouble(int id, double def) const;
    bool readBool(int id, bool def) const;
    std::string readString(int id) const;            // empty when absent
    bool readRect(int id, TagRect& r) const;          // false leaves r
    bool readFloatMatrix(int id, matrix<float>& m) const;   // false leaves m

    // True with the stream at the payload when id is there with that type; "type mismatch" if
    // it has another type.
    bool find(int id, int type) const;
    bool empty() const { return directory.empty(); }
    const std::vector<std::pair<int32_t, int32_t>>& entries() const { return directory; }
    // The type code at an offset of the stream, the stream left at the payload.
    int32_t typeAt(int32_t offset) const;
    std::istream& stream() const { return in; }
    int64_t size() const { return total; }
    // The directory offset of this record (-1 for an empty nested reader).
    int32_t offset() const { return where; }

    // Reads one varint; "int too large" for a first byte xxxxx111 (end of stream included).
    int32_t readVarint() const;
    // Raw bytes; "corrupt file" when the stream has fewer.
    void readBytes(void* to, int64_t n) const;
    // Bytes left after the current position.
    int64_t remaining() const;

private:
    struct Walk;

    void readDirectory(int32_t at);
    void seek(int64_t offset) const;
    // The offset of item id when it has that type, else -1; "type mismatch" for another type.
    int32_t locate(int id, int type) const;
    enum { REACHED_FIRST, REACHED_AGAIN, REACHED_BEFORE };
    // Notes that item id of this record, at offset, is being read: the first time the item is
    // reached, again through another entry, or through this entry before.
    int reach(int32_t offset, int id) const;
    // Counts the bytes that reading an item takes, as reach found it (see the class comment);
    // "corrupt file" past the limits, or when an item that may not be shared was reached before.
    void charge(int reached, int64_t bytes, bool shared) const;

    std::istream& in;
    int64_t total;
    int32_t where = -1;
    std::vector<std::pair<int32_t, int32_t>> directory;
    std::shared_ptr<Walk> walk;   // shared by the root and every reader nested under it
};
