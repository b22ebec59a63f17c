// Tables of the compiler built when the library loads: the built-in functions and the keywords.
#include "engine/builtin.h"
#include "engine/model.h"
#include "engine/tokenizer.h"

// The built-in function table: the first of the engine's static objects.
BFTable bftable;

// Sorted by name in the order of cstring::cmp, for the binary search of tokenizer::iskeyword.
extern const tokenizer::kwe keyword_table[] = {
    {"and", TK_AND},       {"display", TK_DISPLAY}, {"else", TK_ELSE},   {"flow", TK_FLOW},
    {"graph", TK_GRAPH},   {"guess", TK_GUESS},     {"if", TK_IF},       {"inf", TK_INF},
    {"init", TK_INIT},     {"limit", TK_LIMIT},     {"method", TK_METHOD}, {"next", TK_NEXT},
    {"not", TK_NOT},       {"or", TK_OR},           {"rename", TK_RENAME}, {"rooti", TK_ROOTI},
    {"roots", TK_ROOTS},   {"then", TK_THEN},
};
extern const int keyword_count = sizeof(keyword_table) / sizeof(keyword_table[0]);
