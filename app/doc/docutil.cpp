// Small helpers of the document: storage copies and message texts.
#include "app/doc/docutil.h"

#include "app/twstorage.h"

void CopyStorage(const TWStorage& from, TWStorage& to)
{
    if (&from == &to)
        return;
    // Style runs point into their own storage's style map: rebuild them, never copy them.
    TWStorage copy;
    copy.text = from.text;
    copy.objects = from.objects;
    copy.substances = from.substances;
    for (const TWStorage::StyleRun& r : from.runs)
        copy.addStyleRun(r.style->first, r.length);
    to.clear();
    to.text.swap(copy.text);
    to.objects.swap(copy.objects);
    to.substances.swap(copy.substances);
    for (const TWStorage::StyleRun& r : copy.runs)
        to.addStyleRun(r.style->first, r.length);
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
