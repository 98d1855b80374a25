#pragma once
// The numeric model. Every stored value is a 32-bit real; every expression is
// evaluated in extended precision (x87 long double) and rounded once, where
// it is stored. Constants are 32-bit reals widened when used (0.0001f, not
// 0.0001); integer powers are products, never pow.
//
// The helpers below carry the domain checks, so that an equation reads like
// its definition and no value without a result can slip through as NaN or
// infinity: each check throws a StepFailure that names the quantity.

#include <cmath>
#include <string>

#include "equations/design_failure.h"
#include "equations/fast_power.h"
#include "design/record.h"

namespace tolvan {

// The one place where values are rounded to 32 bits. A checking build (the
// fuzz target's) defines TOLVAN_STRICT_STORE: a value that rounds to an
// infinity or a NaN without a named check then stops the run at once, at the
// store that would let it through silently.
inline real store(ext x) {
  const real r = static_cast<real>(x);
#ifdef TOLVAN_STRICT_STORE
  if (!std::isfinite(r)) __builtin_trap();
#endif
  return r;
}

// Names the function and quantity that a checked operation belongs to and,
// where the step knows better than its caller, the inputs to look at.
struct Where {
  const char* function;
  const char* quantity;
  const char* inputs = nullptr;
};

[[noreturn]] inline void domain_fail(const Where& w, ext value, const char* condition) {
  StepFailure f(w.function, w.quantity, value, condition);
  if (w.inputs) f.inputs = w.inputs;
  throw f;
}

// A stored result must be a finite 32-bit number.
inline real store_finite(ext x, const Where& w) {
  const real r = static_cast<real>(x);
  if (!std::isfinite(r)) domain_fail(w, x, "has no finite 32-bit value");
  return r;
}

// Common logarithm of a positive number.
inline ext lg(ext x, const Where& w) {
  if (!(x > 0)) domain_fail(w, x, "is not positive (logarithm)");
  return std::log10(x);
}

// Natural logarithm of a positive number.
inline ext ln(ext x, const Where& w) {
  if (!(x > 0)) domain_fail(w, x, "is not positive (logarithm)");
  return std::log(x);
}

// Quotient with a non-zero divisor; w names the divisor.
inline ext quot(ext num, ext den, const Where& w) {
  if (den == 0) domain_fail(w, den, "is zero (division)");
  return num / den;
}

// Square root of a non-negative number.
inline ext root(ext x, const Where& w) {
  if (!(x >= 0)) domain_fail(w, x, "is negative (square root)");
  return std::sqrt(x);
}

// The real power of 32-bit operands in extended precision, unchecked: powl's
// value to the last bit (fast_power.h); a build that defines
// TOLVAN_LIBRARY_POWER calls powl itself, for comparison.
inline ext power(real base, real exponent) {
#ifdef TOLVAN_LIBRARY_POWER
  return library_power(base, exponent);
#else
  return fast_power(base, exponent);
#endif
}

// Real power of 32-bit operands, taken in extended precision. A negative base
// has no real power of a fractional exponent; w names the base.
inline ext rpow(real base, real exponent, const Where& w) {
  if (base < 0 && std::trunc(exponent) != exponent)
    domain_fail(w, base, "is negative under a fractional power");
  if (base == 0 && exponent < 0) domain_fail(w, base, "is zero under a negative power");
  const ext p = power(base, exponent);
  // Even extended precision has a largest number: name the exponent that
  // goes beyond it, since the power itself has no value to show.
  if (std::isinf(p))
    throw StepFailure(w.function, std::string("exponent of ") + w.quantity, exponent,
                        "is too large (the power is beyond every finite number)");
  return p;
}

// Exponential of an extended value; w names its argument.
inline ext expo(ext x, const Where& w) {
  const ext e = std::exp(x);
  if (std::isinf(e)) domain_fail(w, x, "is too large (the exponential is beyond every finite number)");
  return e;
}

}  // namespace tolvan
