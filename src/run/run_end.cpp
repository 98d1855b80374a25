#include "run/run_end.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "notation/render.h"

namespace tolvan {
namespace {

// The value of a design failure in E form, without leading blanks. A value
// beyond the range of 32-bit reals (an intermediate result in extended
// precision, such as a power of ten that no real can hold) keeps its own
// decimal exponent: its fraction is rendered as a 32-bit real and the
// exponent is written in as many digits as it needs.
std::string failure_value(long double value) {
  if (std::isnan(value)) return "not a number";
  if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
  std::string v;
  const real r = static_cast<real>(value);
  const bool fits = std::isfinite(r) && (value == 0 || r != 0);
  if (fits) {
    rec::put_E(v, r, 12, 5);
  } else {
    // value = fraction * 10**p with the fraction in [0.1, 1). The power of
    // ten is taken in two halves: 10**p alone has no finite value for p
    // beyond 4932, nor a normal one below -4931.
    long p = static_cast<long>(std::floor(std::log10(std::fabs(value)))) + 1;
    auto scaled = [&](long q) { return value / std::pow(10.0L, q / 2) / std::pow(10.0L, q - q / 2); };
    long double fraction = scaled(p);
    if (std::fabs(fraction) >= 1) fraction = scaled(++p);
    else if (std::fabs(fraction) < 0.1L) fraction = scaled(--p);
    rec::put_E(v, static_cast<real>(fraction), 12, 5);
    // The fraction may round up to 1: .10000E+01.
    const std::size_t e = v.find('E');
    if (e == std::string::npos || e + 2 >= v.size()) return "(no value)";
    const long own = (v[e + 1] == '-' ? -1 : 1) * std::strtol(v.c_str() + e + 2, nullptr, 10);
    const long exponent = own + p;
    v.erase(e);
    v += exponent < 0 ? "E-" : "E+";
    const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < 2) v += '0';
    v += digits;
  }
  const std::size_t first = v.find_first_not_of(' ');
  return first == std::string::npos ? v : v.substr(first);
}

// A value as it was entered: at most 7 significant digits, without
// trailing zeros (150, 99.5).
std::string shortest(real v) {
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return std::string(buf, n > 0 && n < static_cast<int>(sizeof buf) ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

StepFailure with_reliability_hint(const StepFailure& f, const DesignRecord& d) {
  // The reliability of a stage comes from the one entered.
  if (f.function != "ZRCALC" || f.inputs != "RELIAB") return f;
  StepFailure g = f;
  g.inputs += " = " + shortest(d.RELIAB) + " (the reliability entered)";
  return g;
}

std::string design_failure_lines(const StepFailure& f) noexcept {
  try {
    std::string s = "\r\n? Error: Design error in ";
    s += f.function;
    if (!f.design.empty() && f.design != f.function) {
      s += ", called by ";
      s += f.design;
    }
    s += "\r\n  ";
    s += f.quantity;
    s += " = ";
    s += failure_value(f.value);
    s += ' ';
    s += f.condition;
    s += "\r\n  ";
    s += f.inputs.empty() ? "Check the inputs of the problem" : "Check " + f.inputs;
    s += "\r\n";
    return s;
  } catch (...) {
    return "\r\n? Error\r\n";
  }
}

RunEnd failure_end(std::exception_ptr e, const DesignRecord& d) noexcept {
  RunEnd o;
  o.failure = e;
  try {
    try {
      std::rethrow_exception(e);
    } catch (const rec::RunFailure& f) {
      o.lines = rec::failure_lines(f);
      o.status = 1;
    } catch (const StepFailure& f) {
      o.lines = design_failure_lines(with_reliability_hint(f, d));
      o.status = 2;
    } catch (const std::exception& x) {
      o.lines = "\r\n? Error: Program error: " + std::string(x.what()) +
                "\r\n  The run cannot go on; please report this problem with its input file\r\n";
      o.status = 3;
    } catch (...) {
      o.lines = "\r\n? Error: Program error of an unknown kind"
                "\r\n  The run cannot go on; please report this problem with its input file\r\n";
      o.status = 3;
    }
  } catch (...) {
    // Building the lines itself failed (no memory): say so in the fewest words.
    o.status = 3;
    o.lines = "\r\n? Error: Program error\r\n";
  }
  return o;
}

void mark_files(rec::Units& io, const DesignRecord& d, std::string_view lines) noexcept {
  for (int unit : {d.IOUT, d.ITRC}) {
    if (unit <= 0 || !io.is_open(unit)) continue;
    try {
      auto& u = io.out(unit);
      std::size_t start = 0;
      while (start < lines.size()) {
        const std::size_t end = lines.find("\r\n", start);
        u.record(lines.substr(start, end - start));
        start = end + 2;
      }
    } catch (...) {
    }
  }
}

}  // namespace tolvan
