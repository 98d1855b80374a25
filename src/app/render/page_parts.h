#pragma once
// What the pictures and the page of solved problems share: numbers as the
// page shows them and whether a result has a structure to draw.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "app/render/chart.h"
#include "app/core/table.h"
#include "tolvan/engine.h"

namespace tolvan::app::page_parts {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline std::string fixed(double v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  std::string s = b;
  // No "-0.00" for an amount that rounds to nothing.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// A year as the report shows it: whole years without decimals.
inline std::string year_text(double y) { return y == std::floor(y) ? fixed(y, 0) : number(static_cast<float>(y)); }

// An input's value: whole numbers in full (500000, not 5e+05).
inline std::string input_number(double v) {
  const float f = static_cast<float>(v);
  if (f == std::floor(f) && std::fabs(f) < 1e9f) return fixed(f, 0);
  return number(f);
}

inline std::string html(std::string_view s) { return chart::escape(s); }

inline bool has_structure(const engine::Result& r) {
  return r.status == engine::Status::Ok && r.shape.pavement != engine::Pavement::Analysis;
}

inline std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

}  // namespace tolvan::app::page_parts
