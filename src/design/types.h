#pragma once
// The number types of the whole program: every stored real is a 32-bit
// float, every count a 32-bit int, and every expression is evaluated in
// extended precision (x87 long double, 64-bit mantissa) before it is stored.

#include <cfloat>
#include <cstdint>

namespace tolvan {

using real = float;           // every stored value
using integer = std::int32_t; // every count
using ext = long double;      // every expression

static_assert(LDBL_MANT_DIG == 64,
              "the numbers need long double with a 64-bit mantissa (x87 extended precision)");

}  // namespace tolvan
