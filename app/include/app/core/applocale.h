// The equation language's separators as the application has fixed them (decimal point and
// list separator), read by every number shown, copied, parsed or generated.
#pragma once

#include "engine/tokenizer.h"

const tokenizer::locale& AppLocale();
void SetAppLocale(const tokenizer::locale& loc);
