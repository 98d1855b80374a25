/*
 * Writes a JSON value by walking it recursively into one growing string. Objects, arrays and reals
 * are laid out here, while strings, integers, booleans and null go to nlohmann's dump. Reals take
 * their shortest digits from to_chars, and json_number_text then places the point or the exponent
 * itself.
 */
#include "app/core/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tolvan::app {

std::string json_number_text(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) return "0.0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string sci(buf, r.ptr);
  const std::size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the point
  const int k = static_cast<int>(digits.size());
  // 35.25 comes as 3.525e+01, so digits is "3525", k is 4 and n is 2, and the second branch below
  // writes 35.25. For 300, k is 1 and n is 3, so two zeros are added: 300.0.
  const int n = std::atoi(sci.c_str() + e + 1) + 1;  // the value is 0.DIGITS x 10^n
  std::string s = v < 0 ? "-" : "";
  if (k <= n && n <= 15) {
    s += digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
  } else if (0 < n && n <= 15) {
    s += digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
  } else if (-4 < n && n <= 0) {
    // 0.00125 has the digits "125" and n = -2, hence two zeros after the point.
    s += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  } else {
    s += digits.substr(0, 1);
    if (k > 1) s.append(".").append(digits, 1);
    const int x = n - 1;
    s += x < 0 ? "e-" : "e+";
    const int a = std::abs(x);
    // The exponent has at least two digits: 1e-05.
    if (a < 10) s += '0';
    s += std::to_string(a);
  }
  return s;
}

namespace {

void write(std::string& out, const nlohmann::json& j, int indent, int depth) {
  using V = nlohmann::json::value_t;
  const auto text_of = [](const nlohmann::json& x) {
    return x.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  const bool pretty = indent >= 0;
  const auto newline = [&](int level) {
    if (!pretty) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * level), ' ');
  };
  switch (j.type()) {
    case V::object: {
      // Returns early because the newline before the closing brace would otherwise split an empty
      // object over two lines.
      if (j.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        // The key is dumped as a JSON string to get its quotes and escapes.
        out += text_of(nlohmann::json(it.key()));
        out += pretty ? ": " : ":";
        write(out, it.value(), indent, depth + 1);
      }
      newline(depth);
      out += '}';
      return;
    }
    case V::array: {
      if (j.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const nlohmann::json& x : j) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        write(out, x, indent, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case V::number_float: out += json_number_text(j.get<double>()); return;
    default: out += text_of(j); return;
  }
}

}  // namespace

std::string json_text(const nlohmann::json& j, int indent) {
  std::string out;
  write(out, j, indent, 0);
  return out;
}

}  // namespace tolvan::app
