// Small helpers of the document: storage copies and message texts.
#include "app/doc/docutil.h"

#include <sstream>

#include "app/core/applocale.h"
#include "app/storage/twstorage.h"
#include "engine/model.h"
#include "engine/tokenizer.h"

void CopyStorage(const TWStorage& from, TWStorage& to)
{
    if (&from != &to)
        to = from;   // the storage's own copy rebuilds the style runs over its own styles
}

int MethodStatementOf(const std::string& equationText)
{
    std::istringstream in(equationText);
    tokenizer tz(in, tokenizer::F_LENIENT, &AppLocale());
    int method = METHOD_NONE;
    while (tz[0].kind != TK_EOF) {
        // A keyword starts a statement wherever it stands; the compiled text has no other kind.
        if (tz[0].kind == TK_METHOD && tz[1].kind == TK_IDENT) {
            const int index = model::iml.find(tz[1].text);
            method = index >= 0 ? index : METHOD_UNKNOWN;
            tz.consume(2);
        } else {
            tz.consume(1);
        }
    }
    return method;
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
