// Documents built item by item for tests of damaged files: directory entries may point anywhere.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/storage/tagdump.h"
#include "app/storage/tagstream.h"

namespace raw_doc {

inline std::string varint(int32_t v)
{
    std::ostringstream o;
    TagWriter::writeVarint(o, v);
    return o.str();
}

// A document file; offsets count from the first byte of the magic.
class RawDoc {
public:
    int at() const { return static_cast<int>(bytes.size()); }
    int string(const std::string& text)
    {
        const int p = at();
        bytes += "\xF8" + varint(static_cast<int32_t>(text.size())) + text;
        return p;
    }
    int record(const std::vector<std::pair<int, int>>& dir)
    {
        const int p = at();
        bytes += "\xF6" + directory(dir);
        return p;
    }
    std::string root(const std::vector<std::pair<int, int>>& dir)
    {
        const int p = at();
        std::string s = bytes + directory(dir);
        const size_t q = s.size();
        s += varint(p);
        while (s.size() < q + 8)
            s += '\0';
        return s;
    }
    std::string bytes = DocumentMagic();

private:
    static std::string directory(const std::vector<std::pair<int, int>>& dir)
    {
        std::string s = varint(static_cast<int32_t>(dir.size()));
        for (const auto& e : dir)
            s += varint(e.first) + varint(e.second);
        return s;
    }
};

// Item 14 of the root: n entries that all lead to one dataset record.
inline std::string OneRecordManyTimes(int n)
{
    RawDoc d;
    const int name = d.string("#d");
    const int values = d.at();
    d.bytes += "\x04" + varint(1000) + varint(2) + std::string(8000, '\0');
    const int dataset = d.record({{0, name}, {1, values}});
    std::vector<std::pair<int, int>> all;
    for (int i = 0; i < n; ++i)
        all.emplace_back(i, dataset);
    return d.root({{14, d.record(all)}});
}

// Notes whose n objects are records of their own that all name one string of 64 KB.
inline std::string OneStringManyTimes(int n)
{
    RawDoc d;
    const int big = d.string(std::string(65536, 'z'));
    std::vector<std::pair<int, int>> objects;
    for (int i = 0; i < n; ++i) {
        const int position = d.at();
        d.bytes += "\xFE" + varint(i);
        objects.emplace_back(i, d.record({{0, position}, {2, big}}));
    }
    const int text = d.string(std::string(static_cast<size_t>(n), '#'));
    return d.root({{11, d.record({{0, text}, {1, d.record(objects)}})}});
}

}  // namespace raw_doc
