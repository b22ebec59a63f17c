// Helpers shared by the reaction sources.
#pragma once

#include <string>
#include <vector>

#include "engine/quorlin.h"

namespace quorlin {
// General format with 6 significant digits (as an output stream writes a float), "." as the
// point whatever the process locale is.
std::string float_text(float v);
// The terms of a side; none for a record that has no side.
const std::vector<term>& terms_of(const RCPtr<enode>& s);
}
