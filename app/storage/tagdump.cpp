// Text listing of a document file's tag stream.
#include "app/storage/tagdump.h"

#include <charconv>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/storage/tagstream.h"

namespace {

// Far deeper than any record the program writes; a damaged stream must not exhaust the stack.
constexpr int kMaxDepth = 256;

// The digits are significant ones: 9 identify a float and 17 a double, so a finite value can be
// read back exactly. 0.1f gives 0.100000001, while 0.5 stays 0.5 because trailing zeros are
// dropped.
std::string number(double v, int digits)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    return std::string(buf, r.ptr);
}

// Keeps a string on one line of plain ASCII: a line feed comes out as \x0A, and quotes and
// backslashes are escaped too, so the closing quote stays unambiguous.
std::string quoted(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    // Unsigned, or a byte such as 0xE9 could be negative and index hex out of range.
    for (const unsigned char c : s) {
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Walks a directory with record and prints its entries with item; the two call each other for
// nested records. Output is appended to the caller's string, which must outlive the object.
class Dumper {
public:
    explicit Dumper(std::string& o) : out(o) {}

    void record(const TagReader& r, int depth, bool root);

private:
    void item(const TagReader& r, int32_t id, int32_t offset, int depth, bool root);

    std::string& out;
    std::set<int32_t> seen;   // directory offsets: a record is listed once
};

void Dumper::record(const TagReader& r, int depth, bool root)
{
    if (depth > kMaxDepth || !seen.insert(r.offset()).second)
        throw std::runtime_error("corrupt file");
    // Copy: listing a nested record moves the stream, not the directory.
    const auto entries = r.entries();
    for (const auto& e : entries)
        item(r, e.first, e.second, depth, root);
}

void Dumper::item(const TagReader& r, int32_t id, int32_t offset, int depth, bool root)
{
    std::string line(2 * depth, ' ');
    line += std::to_string(id) + ' ';
    // This leaves the stream just behind the type code, so plain numbers are read from there,
    // while strings, rectangles, matrices and nested records are looked up again by id.
    const int32_t type = r.typeAt(offset);
    const std::string at = "@" + std::to_string(offset);
    switch (type) {
    case TAG_INT:
        out += line + "int" + at + ' ' + std::to_string(r.readVarint()) + '\n';
        return;
    case TAG_FLOAT: {
        float v;
        r.readBytes(&v, 4);
        out += line + "float" + at + ' ' + number(v, 9) + '\n';
        return;
    }
    case TAG_DOUBLE: {
        double v;
        r.readBytes(&v, 8);
        out += line + "double" + at + ' ' + number(v, 17) + '\n';
        return;
    }
    case TAG_STRING: {
        const std::string s = r.readString(id);
        out += line + "string" + at + ' ' + quoted(s) + '\n';
        // Item 9 of the root may hold a whole tag stream. Its offsets count from its own start and
        // may equal outer ones, hence a new Dumper with an empty seen; the depth carries on.
        if (root && id == 9 && !s.empty() && s[0] == 0x40) {
            std::istringstream state(s);
            TagReader inner(state);
            Dumper(out).record(inner, depth + 1, false);
        }
        return;
    }
    case TAG_RECORD: {
        out += line + "record" + at + '\n';
        TagReader nested(r, id);
        record(nested, depth + 1, false);
        return;
    }
    case TAG_BOOL:
        out += line + "bool" + at + ' ' + std::to_string(r.readVarint()) + '\n';
        return;
    case TAG_RECT: {
        TagRect rc;
        r.readRect(id, rc);
        out += line + "rect" + at + ' ' + std::to_string(rc.left) + ' ' + std::to_string(rc.top) + ' ' +
               std::to_string(rc.right) + ' ' + std::to_string(rc.bottom) + '\n';
        return;
    }
    case TAG_MATRIX: {
        matrix<float> m;
        r.readFloatMatrix(id, m);
        // A matrix without cells prints just its size, such as 0x0.
        line += "matrix" + at + ' ' + std::to_string(m.rows) + 'x' + std::to_string(m.columns);
        for (int i = 0; i < m.rows; ++i)
            for (int j = 0; j < m.columns; ++j)
                line += ' ' + number(m.row(i)[j], 9);
        out += line + '\n';
        return;
    }
    default:
        throw std::runtime_error("corrupt file");
    }
}

}

const std::string& DocumentMagic()
{
    static const std::string magic = std::string(1, '\x01') + "VelmoraModel";
    return magic;
}

std::string DumpDocument(const std::string& bytes)
{
    if (bytes.size() < DocumentMagic().size() || bytes.compare(0, DocumentMagic().size(), DocumentMagic()) != 0)
        return "plain text " + std::to_string(bytes.size()) + " bytes\n";
    // The reader gets the magic along with the rest, because the offsets in the stream count from
    // the first byte of the file.
    std::istringstream in(bytes);
    TagReader root(in);
    std::string out = "magic\n";
    Dumper(out).record(root, 0, true);
    return out;
}
