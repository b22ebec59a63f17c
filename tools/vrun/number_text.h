// Numbers of vrun's row output: a float's value as printf's "%.9g" writes it, but much faster.
#pragma once

#include <cstddef>

namespace vrun {

// Writes v (a float's value) as "%.9g" gives it into out, which has room for 32 characters;
// returns the length. NaN gives "nan" whatever its sign.
size_t format_g9(float v, char* out);

}  // namespace vrun
