#include "app/core/columns.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/core/number.h"

namespace tolvan::app {

namespace {

// What a text of the columns reads as: digits and a point, then a power of
// ten after E or D, or after a sign that follows the digits ("1.5-3").
struct Written {
  std::string mantissa;  // with its sign
  int power = 0;
  bool has_power = false;
};

Written parts_of(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  Written w;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.')) ++i;
  w.mantissa = std::string(t.substr(0, i));
  if (i < t.size()) {
    if (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd') ++i;
    w.has_power = true;
    w.power = std::atoi(std::string(t.substr(i)).c_str());
  }
  return w;
}

}  // namespace

double column_step(const engine::NamedInput& n, double value) {
  if (n.kind == engine::Kind::Integer) return 1;
  const std::optional<std::string> text = engine::field_text(n, value);
  if (!text) return 0;
  const Written w = parts_of(*text);
  const std::size_t point = w.mantissa.find('.');
  if (w.has_power) {
    const int decimals = point == std::string::npos ? n.decimals : static_cast<int>(w.mantissa.size() - point - 1);
    return std::pow(10.0, w.power - decimals);
  }
  // Plain digits: the decimals the columns have room for at this size (the
  // writing drops trailing zeros: 6 in five columns holds 6.000).
  const std::string whole = w.mantissa.substr(0, point);
  const int room = n.width - static_cast<int>(whole.size()) - 1;
  if (room > 0) return std::pow(10.0, -room);
  return point == std::string::npos ? std::pow(10.0, -n.decimals) : 1;
}

bool held_exactly(const engine::NamedInput& n, float value) {
  const std::optional<std::string> text = engine::field_text(n, value);
  if (!text) return false;
  const float back = std::strtof(text->c_str(), nullptr);
  return std::memcmp(&back, &value, sizeof value) == 0;
}

const engine::NamedInput& thickness_columns() { return *engine::find_input("THSPEC(1)"); }

float rounded_up(float thickness, double step, double tolerance) {
  if (!(step > 0) || !(thickness > 0)) return thickness;
  // A thickness a hair over a step (7.0000005) is that step, not the next.
  const double slack = std::max(1e-4, tolerance / step);
  const double n = std::ceil(static_cast<double>(thickness) / step - slack);
  return static_cast<float>(n * step);
}

float to_build(float inches, double step, Units units) {
  const double tolerance = column_step(thickness_columns(), inches) * static_cast<double>(to_units(1, "in.", units));
  return rounded_up(static_cast<float>(to_units(inches, "in.", units)), step, tolerance);
}

std::optional<std::string> typed_text(float customary, std::string_view unit, Units units,
                                      const engine::NamedInput* columns, Units typed) {
  if (units != Units::SI || typed != Units::SI || !columns || columns->unit != unit || customary == 0 ||
      !std::isfinite(customary) || !held_exactly(*columns, customary))
    return std::nullopt;
  return si_digits(*columns, customary);
}

std::string cell_in(double customary, std::string_view unit, Units units, const engine::NamedInput* columns,
                    Units typed) {
  const auto f = static_cast<float>(customary);
  if (units == Units::Customary || !conversion_of(unit) || !std::isfinite(f)) return number(f);
  if (const auto t = typed_text(f, unit, units, columns, typed)) return *t;
  return number(static_cast<float>(to_units(customary, unit, Units::SI)));
}

}  // namespace tolvan::app
