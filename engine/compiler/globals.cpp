// Tables built when the library loads, in this order: built-in functions, integration methods, keywords.
#include "engine/builtin.h"
#include "engine/imethods.h"
#include "methods.h"
#include "engine/model.h"
#include "engine/tokenizer.h"

// The built-in function table: the first of the engine's static objects.
BFTable bftable;

// ORDER IMETH: positions fixed by the IMETH_ constants; the model's default method is rk4.
extern const PLUGIN_IMETH builtin_imeth_list[] = {
    {"euler", "Euler's Method", euler_step, nullptr, 0, 0, 0},
    {"rk2", "Runge-Kutta 2", rk2_step, nullptr, 0, 0, 0},
    {"rk4", "Runge-Kutta 4", rk4_step, nullptr, 3, 0, 0},
    {"auto", "Auto-stepsize", nullptr, auto_step, 4, 0, IMETH_STATE_TABLE},
    {"stiff", "Rosenbrock (stiff)", nullptr, rosenbrock_step, 4, 2, IMETH_STATE_TABLE},
};
static_assert(sizeof(builtin_imeth_list) / sizeof(builtin_imeth_list[0]) == IMETH_BUILTIN_COUNT,
              "one record per built-in method");

model_IMethList model_iml(builtin_imeth_list, IMETH_BUILTIN_COUNT);
model_IMethList& model::iml = model_iml;

// ORDER KIND: sorted by name in the order of cstring::cmp, for the binary search of tokenizer::iskeyword.
extern const tokenizer::kwe keyword_table[] = {
    {"and", TK_AND},       {"display", TK_DISPLAY}, {"else", TK_ELSE},   {"flow", TK_FLOW},
    {"graph", TK_GRAPH},   {"guess", TK_GUESS},     {"if", TK_IF},       {"inf", TK_INF},
    {"init", TK_INIT},     {"limit", TK_LIMIT},     {"method", TK_METHOD}, {"next", TK_NEXT},
    {"not", TK_NOT},       {"or", TK_OR},           {"rename", TK_RENAME}, {"rooti", TK_ROOTI},
    {"roots", TK_ROOTS},   {"then", TK_THEN},
};
extern const int keyword_count = sizeof(keyword_table) / sizeof(keyword_table[0]);
