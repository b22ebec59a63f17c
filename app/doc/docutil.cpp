// Small helpers of the document: storage copies and message texts.
#include "app/doc/docutil.h"

#include "app/storage/twstorage.h"

void CopyStorage(const TWStorage& from, TWStorage& to)
{
    if (&from != &to)
        to = from;   // the storage's own copy rebuilds the style runs over its own styles
}

std::string FormatText(const std::string& pattern, const std::vector<std::string>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (next < args.size())
                out += args[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
