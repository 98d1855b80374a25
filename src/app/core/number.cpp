/*
 * Turns numbers into text and back, mostly through to_chars, and holds the small text helpers for
 * blanks, commas and case. The shortest forms catch zero before formatting, which is how its sign
 * is lost. number_value reads number's text back as a double, so the result is the decimal that is
 * shown and not the widened float.
 */
#include "app/core/number.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tolvan::app {

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string trim_end(std::string_view s) {
  std::size_t b = s.size();
  while (b > 0 && s[b - 1] == ' ') --b;
  return std::string(s.substr(0, b));
}

namespace {

// The fewest digits that read back to the value, without an exponent for
// the sizes inputs and results have ("100000", not "1e+05"); zero without
// its sign.
template <typename T>
std::string shortest_text(T v) {
  if (v == 0) return "0";
  char buf[400];
  const T a = std::fabs(v);
  const auto fmt = a >= T(1e-4) && a < T(1e15) ? std::chars_format::fixed : std::chars_format::general;
  const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string number_text(double v) { return shortest_text(v); }

std::string number_cell(float v) { return shortest_text(v); }

std::string number(float v) {
  if (v == 0) return "0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

double number_value(float v) {
  if (v == 0) return 0.0;
  const std::string t = number(v);
  // The widened value stands if from_chars fails, as it then leaves d untouched.
  double d = v;
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}

std::string fixed_text(double v, int decimals) {
  char b[400];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  std::string s = b;
  // The sign goes only when nothing but zeros and the point follow it: -0.004 to two decimals
  // becomes 0.00, while -0.01 keeps its sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string grouped(std::string_view t) {
  const std::size_t from = !t.empty() && t[0] == '-' ? 1 : 0;
  const std::size_t whole = std::min(t.find('.'), t.size()) - from;
  std::string s(t.substr(0, from));
  for (std::size_t i = 0; i < whole; ++i) {
    // A comma goes where a multiple of three digits is left: in 1760232 before i = 1 and i = 4.
    if (i > 0 && (whole - i) % 3 == 0) s += ',';
    s += t[from + i];
  }
  s += t.substr(from + whole);
  return s;
}

std::string lowered(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

}  // namespace tolvan::app
