#pragma once
// The real power in extended precision, x**y = 2**(y*log2(x)), taken without
// the library's powl where that is safe. powl spends most of its time on a
// slow series for log2; here log2(x) of a 32-bit x comes from a table and a
// short series, carried in two extended values, so that y*log2(x) is known
// to far more than the 64 bits after the point that the final 2**f needs.
// The last steps (2**f - 1 by the x87 instruction, plus one, scaled by the
// integer part) are the ones powl itself ends with.
//
// The operands are 32-bit reals; an operand pair outside the safe domain
// (base not a positive normal number, exponent not finite, a power near the
// ends of the extended range) is answered by powl itself, and so are the
// small integer exponents, which powl takes as exact products.

#include "design/record.h"

namespace tolvan {

// x**y for 32-bit operands, in extended precision: the value powl gives.
ext fast_power(real x, real y);

// The fast way's own answer and how sure it is. The fraction f of y*log2(x)
// is carried beyond its rounding to 64 bits; `margin` is how far it lies
// from the nearest value halfway between two extended numbers. Both this
// fraction and powl's are within about 2**-78 of the true one, so with a
// margin of kPowerDoubt or more both round to the same extended number and
// the power, taken from it by the same last steps, is the same.
struct PowerTrial {
  bool known = false;  // false: the operands are left to powl
  ext value = 0;
  ext margin = 0;
};
inline constexpr ext kExact = 1.0L;  // the fraction is exact
inline constexpr ext kPowerDoubt = 0x1p-74L;
PowerTrial fast_power_trial(real x, real y);

// The library's extended power, for comparison.
ext library_power(real x, real y);

}  // namespace tolvan
