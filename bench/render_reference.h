#pragma once
// The number rendering as it was before the leading digits were taken
// straight from the 128-bit integer: the reference that render_check.cpp
// compares the engine's rendering with.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "design/record.h"

namespace tolvan::reference {

namespace {

// The decimal digits of |v| as 0.d1d2d3... x 10^p, d1 not zero: only the
// first kMaxDigits digits, truncated, which is all that rounding at the 8th
// significant digit at most can look at.
constexpr int kMaxDigits = 9;

struct Digits {
  char d[kMaxDigits + 2];  // '0'..'9'
  int n = 0;               // digits held (0: the value is zero)
  int p = 0;               // decimal exponent
};

// The digits of the decimal text buf[0..len) of an integer times 10^shift10.
Digits from_text(const char* buf, int len, int shift10) {
  Digits out;
  out.p = len + shift10;
  out.n = len < kMaxDigits ? len : kMaxDigits;
  std::memcpy(out.d, buf, static_cast<std::size_t>(out.n));
  while (out.n > 0 && out.d[out.n - 1] == '0') --out.n;
  return out;
}

// Exact decimal expansion of m * 2^e (m below 2^24) through a small big
// integer: m * 5^-e / 10^-e for e < 0 and m * 2^e for e >= 0. At most 2^128
// or 2^24 * 5^149: 14 limbs of 10^9.
Digits big_digits(std::uint32_t m, int e) {
  constexpr std::uint32_t kBase = 1000000000u;
  std::uint32_t limb[16] = {m % kBase, m / kBase};  // little-endian limbs
  int nl = limb[1] ? 2 : 1;
  auto mul = [&](std::uint32_t f) {
    std::uint64_t carry = 0;
    for (int i = 0; i < nl; ++i) {
      const std::uint64_t x = static_cast<std::uint64_t>(limb[i]) * f + carry;
      limb[i] = static_cast<std::uint32_t>(x % kBase);
      carry = x / kBase;
    }
    while (carry) { limb[nl++] = static_cast<std::uint32_t>(carry % kBase); carry /= kBase; }
  };
  int shift10 = 0;  // the value is the big integer times 10^shift10
  if (e >= 0) {
    for (int k = e; k > 0; k -= 16) mul(1u << (k < 16 ? k : 16));
  } else {
    for (int k = -e; k > 0; k -= 12) {  // 5^12 = 244140625 fits a limb factor
      std::uint32_t f = 1;
      for (int j = 0; j < (k < 12 ? k : 12); ++j) f *= 5;
      mul(f);
    }
    shift10 = e;
  }
  // Decimal text of the big integer, most significant first.
  char buf[16 * 9 + 1];
  int len = 0;
  {
    std::uint32_t top = limb[nl - 1];
    char t[10];
    int tl = 0;
    do { t[tl++] = static_cast<char>('0' + top % 10); top /= 10; } while (top);
    while (tl) buf[len++] = t[--tl];
    for (int i = nl - 2; i >= 0; --i) {
      std::uint32_t x = limb[i];
      for (int j = 8; j >= 0; --j) { buf[len + j] = static_cast<char>('0' + x % 10); x /= 10; }
      len += 9;
    }
  }
  return from_text(buf, len, shift10);
}

using u128 = unsigned __int128;

constexpr int kMaxPow5 = 44;  // 2^24 * 5^44 is below 2^127
constexpr std::array<u128, kMaxPow5 + 1> kPow5 = [] {
  std::array<u128, kMaxPow5 + 1> t{};
  t[0] = 1;
  for (int i = 1; i <= kMaxPow5; ++i) t[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(i - 1)] * 5;
  return t;
}();

// Decimal text of x, most significant first; returns its length.
int decimal(std::uint64_t x, char* buf) {
  char t[20];
  int tl = 0;
  do { t[tl++] = static_cast<char>('0' + x % 10); x /= 10; } while (x);
  for (int i = 0; i < tl; ++i) buf[i] = t[tl - 1 - i];
  return tl;
}

// Exact decimal expansion of a finite float: |v| = m * 2^e with m below
// 2^24. Every value whose expansion fits 127 bits (m * 2^e up to e = 103,
// m * 5^-e / 10^-e down to e = -44) takes a 128-bit integer; the others,
// all below 2^-21, take the big integer.
Digits exact_digits(real v) {
  if (v == 0) return Digits{};
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v) & 0x7fffffffu;
  const int biased = static_cast<int>(bits >> 23);
  std::uint32_t m = bits & 0x7fffffu;
  int e = -149;  // subnormal
  if (biased != 0) {
    m |= 0x800000u;
    e = biased - 150;
  }
  while (m != 0 && (m & 1u) == 0 && e < 0) { m >>= 1; ++e; }
  if (e > 103 || e < -kMaxPow5) return big_digits(m, e);

  const u128 n = e >= 0 ? static_cast<u128>(m) << e : static_cast<u128>(m) * kPow5[static_cast<std::size_t>(-e)];
  constexpr std::uint64_t k1e19 = 10000000000000000000ull;
  char buf[40];
  int len = 0;
  if (n < k1e19) {
    len = decimal(static_cast<std::uint64_t>(n), buf);
  } else {
    len = decimal(static_cast<std::uint64_t>(n / k1e19), buf);  // below 2^127 / 1E19 < 2^64
    std::uint64_t lo = static_cast<std::uint64_t>(n % k1e19);
    for (int j = 18; j >= 0; --j) { buf[len + j] = static_cast<char>('0' + lo % 10); lo /= 10; }
    len += 19;
  }
  return from_text(buf, len, e < 0 ? e : 0);
}

// Rounds to `keep` significant digits (keep may be 0 or negative), halves
// away from zero. Returns false when the value rounds to zero.
bool round_to(Digits& x, int keep) {
  if (x.n == 0) return false;
  if (keep < 0) { x.n = 0; return false; }
  if (keep >= x.n) return true;
  const bool up = x.d[keep] >= '5';
  x.n = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.d[i] == '9') --i;
    if (i < 0) {  // carry out of the first digit: 0.999.. -> 0.1 x 10^(p+1)
      x.d[0] = '1';
      x.n = 1;
      ++x.p;
      return true;
    }
    ++x.d[i];
    x.n = i + 1;
  }
  while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
  return x.n > 0;
}

char digit_at(const Digits& x, int i) { return (i >= 0 && i < x.n) ? x.d[i] : '0'; }

void justify(std::string& out, const char* s, int len, int w) {
  if (len > w) { out.append(static_cast<std::size_t>(w), '*'); return; }
  out.append(static_cast<std::size_t>(w - len), ' ');
  out.append(s, static_cast<std::size_t>(len));
}

constexpr int kSignificant = 7;

}  // namespace

inline void put_F(std::string& out, real v, int w, int d) {
  if (!std::isfinite(v)) { out.append(static_cast<std::size_t>(w), '*'); return; }
  Digits x = exact_digits(v);
  const int keep = x.p + d < kSignificant ? x.p + d : kSignificant;
  const bool nonzero = round_to(x, keep);
  char s[128];
  int len = 0;
  if (!nonzero) {
    if (d == 0) s[len++] = '0';
    s[len++] = '.';
    for (int i = 0; i < d && len < 120; ++i) s[len++] = '0';
    justify(out, s, len, w);
    return;
  }
  if (std::signbit(v)) s[len++] = '-';
  // Digits before the point, none for a value below 1: with d = 0 a value
  // that does not round to zero has rounded to 1 or more.
  if (x.p > 0) {
    if (x.p + d + 2 > 120) { out.append(static_cast<std::size_t>(w), '*'); return; }
    for (int i = 0; i < x.p; ++i) s[len++] = digit_at(x, i);
  }
  s[len++] = '.';
  for (int i = 0; i < d && len < 120; ++i) s[len++] = digit_at(x, x.p + i);
  justify(out, s, len, w);
}

inline void put_E(std::string& out, real v, int w, int d) {
  if (!std::isfinite(v)) { out.append(static_cast<std::size_t>(w), '*'); return; }
  Digits x = exact_digits(v);
  const bool nonzero = round_to(x, d < kSignificant ? d : kSignificant);
  char s[128];
  int len = 0;
  if (nonzero && std::signbit(v)) s[len++] = '-';
  s[len++] = '.';
  for (int i = 0; i < d && len < 110; ++i) s[len++] = nonzero ? digit_at(x, i) : '0';
  const int p = nonzero ? x.p : 0;
  s[len++] = 'E';
  s[len++] = p < 0 ? '-' : '+';
  const int a = p < 0 ? -p : p;
  if (a >= 100) s[len++] = static_cast<char>('0' + a / 100);
  s[len++] = static_cast<char>('0' + (a / 10) % 10);
  s[len++] = static_cast<char>('0' + a % 10);
  justify(out, s, len, w);
}

}  // namespace tolvan::reference
