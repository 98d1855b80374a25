#include "equations/fast_power.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tolvan {
namespace {

struct TableRow {
  ext inv;      // 1/c rounded to a multiple of 1/1024, for c = 1 + i/256
  ext log_hi;   // log2(1/inv), leading part
  ext log_lo;   // log2(1/inv), the rest
};

#include "equations/fast_power_table.inc"
constexpr ext kInvLn2Hi12 = 0xb8bp-11L;                 // 1/ln 2 to 12 bits
constexpr ext kInvLn2Lo12 = -0xb89ad47d01e8882fp-76L;   // 1/ln 2 less kInvLn2Hi12

// The bits of an extended number.
struct ExtBits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::uint16_t padding[3];
};
static_assert(sizeof(ExtBits) == sizeof(ext));

// a + b as a rounded sum and its exact error.
struct Pair {
  ext hi, lo;
};
constexpr Pair two_sum(ext a, ext b) {
  const ext s = a + b;
  const ext bb = s - a;
  const ext e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// Splits a 64-bit significand into two halves of 32 bits each.
inline Pair split(ext a) {
  const ext c = ext{4294967297.0L} * a;  // 2**32 + 1
  const ext h = c - (c - a);
  return {h, a - h};
}

inline ext x87_f2xm1(ext a) {
  ext r;
  asm("f2xm1" : "=t"(r) : "0"(a));
  return r;
}

inline ext x87_fscale(ext v, ext n) {
  ext r;
  asm("fscale" : "=t"(r) : "0"(v), "u"(n));
  return r;
}

// log2(x) of a positive normal 32-bit x, as hi + lo with |lo| below one
// unit in the last place of hi, to about 2**-88 absolute.
constexpr Pair log2_of(real x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const int k = static_cast<int>(bits >> 23) - 127;
  const std::uint32_t frac = bits & 0x7fffffu;
  const TableRow& t = kLog2Table[frac >> 15];
  const ext m = ext{1} + static_cast<ext>(frac) * 0x1p-23L;  // exact
  // m*inv has at most 35 significant bits and lies within 2**-7 of one, so
  // the product and r are exact, and r has at most 26 significant bits.
  const ext r = m * t.inv - 1;
  const ext r2 = r * r;  // exact: 52 bits
  // log2(1 + r) = (r - r**2/2 + r**3*q(r))/ln 2; |r| < 0.0043, so the terms
  // up to r**11 leave less than 2**-90.
  const ext q =
      1.0L / 3 +
      r * (-0.25L +
           r * (0.2L +
                r * (-1.0L / 6 +
                     r * (1.0L / 7 + r * (-0.125L + r * (1.0L / 9 + r * (-0.1L + r * (1.0L / 11))))))));
  const ext a1 = r * kInvLn2Hi;                    // exact: 26 bits by 32
  const ext a2 = (-0.5L * r) * (r * kInvLn2Hi12);  // exact: 26 bits by 38
  const ext rest = (r * kInvLn2Lo + (-0.5L * r2) * kInvLn2Lo12) + (r2 * r) * (q * kInvLn2);
  const Pair s1 = two_sum(static_cast<ext>(k), t.log_hi);
  const Pair s2 = two_sum(s1.hi, a1);
  const Pair s3 = two_sum(s2.hi, a2);
  return two_sum(s3.hi, (((s1.lo + s2.lo) + s3.lo) + t.log_lo) + rest);
}

// log2(10), the base of most powers, taken once by the same steps.
constexpr Pair kLog2Of10 = log2_of(10.0f);

// powl's own way with an integer exponent of magnitude below 4: the
// reciprocal first for a negative one, then products by binary powering.
ext small_integer_power(ext x, int n) {
  if (n < 0) {
    x = 1 / x;
    n = -n;
  }
  ext acc = 1;
  while (n != 0) {
    if (n & 1) acc = acc * x;
    x = x * x;
    n >>= 1;
  }
  return acc;
}

}  // namespace

ext library_power(real x, real y) { return std::pow(static_cast<ext>(x), static_cast<ext>(y)); }

PowerTrial fast_power_trial(real x, real y) {
  if (!std::isnormal(x) || !(x > 0) || !std::isfinite(y) || y == 0) return {};
  if (std::trunc(y) == y && std::fabs(y) < 4)
    return {true, small_integer_power(x, static_cast<int>(y)), kExact};
  const Pair L = x == 10.0f ? kLog2Of10 : log2_of(x);
  // t = y*log2(x) = P1 + P2 + P3, P1 and P2 exact (24 bits by 32).
  const Pair h = split(L.hi);
  const ext P1 = ext{y} * h.hi;
  const ext P2 = ext{y} * h.lo;
  const ext P3 = ext{y} * L.lo;
  const ext tail = P2 + P3;
  const ext t = P1 + tail;
  // Near the ends of the extended range the library decides.
  if (!(std::fabs(t) < 16000)) return {};
  // The nearest integer, halves away from zero.
  ext n = static_cast<ext>(static_cast<long long>(t));
  const ext rest = t - n;
  if (rest >= 0.5L) n += 1;
  else if (rest <= -0.5L) n -= 1;
  // P1 - n is exact: both are multiples of the last place of P1, and the
  // difference is below 1. f.hi is the fraction rounded, f.lo what the
  // rounding left.
  const Pair f = two_sum(P1 - n, tail);
  const ext value = x87_fscale(x87_f2xm1(f.hi) + 1, n);
  // A fraction near a half: powl may take the other integer.
  if (std::fabs(std::fabs(f.hi) - 0.5L) < 0x1p-40L) return {true, value, 0};
  if (f.lo == 0) return {true, value, kExact};
  // How far the fraction lies from the nearest value halfway between two
  // extended numbers (both rounding ways are the same distance from it).
  ExtBits b;
  std::memcpy(&b, &f.hi, sizeof b);
  const int e = b.sign_exponent & 0x7fff;
  // Below a power of two the halfway value is nearer; the few of these and
  // of the tiniest fractions are left to powl.
  if (b.significand == (std::uint64_t{1} << 63) || e <= 64) return {true, value, 0};
  ExtBits half{std::uint64_t{1} << 63, static_cast<std::uint16_t>(e - 64), {}};
  ext half_ulp;
  std::memcpy(&half_ulp, &half, sizeof half_ulp);
  return {true, value, half_ulp - std::fabs(f.lo)};
}

// Aligned to a cache line: the power is most of a design's time, and where
// its loop and branches fall against the line and fetch boundaries moved its
// time by half from one build to the next.
__attribute__((aligned(64))) ext fast_power(real x, real y) {
  const PowerTrial p = fast_power_trial(x, y);
  if (p.known && !(p.margin < kPowerDoubt)) return p.value;
  return library_power(x, y);
}

}  // namespace tolvan
