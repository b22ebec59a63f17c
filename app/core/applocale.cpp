// The application's separators.
#include "app/core/applocale.h"

#include <atomic>

namespace {
// Written on the user-interface thread; the worker reads it while formatting run labels.
std::atomic<char> decimal_point{'.'};
std::atomic<char> list_separator{','};
thread_local tokenizer::locale current;
}

const tokenizer::locale& AppLocale()
{
    current = {decimal_point.load(std::memory_order_relaxed), list_separator.load(std::memory_order_relaxed)};
    return current;
}

void SetAppLocale(const tokenizer::locale& loc)
{
    decimal_point.store(loc.decimal_point, std::memory_order_relaxed);
    list_separator.store(loc.list_separator, std::memory_order_relaxed);
}
