#include "run/outcome.h"

#include <cmath>

#include "records/render.h"

namespace tolvan {
namespace {

// The value of a design failure in E form, without leading blanks. A value
// beyond the range of 32-bit reals (an intermediate result in extended
// precision, such as a power of ten that no real can hold) keeps its own
// decimal exponent: its fraction is rendered as a 32-bit real and the
// exponent is written in as many digits as it needs.
std::string failure_value(long double value) {
  std::string v;
  const real r = static_cast<real>(value);
  const bool fits = std::isfinite(r) && (value == 0 || r != 0);
  if (fits || !std::isfinite(value)) {
    rec::put_E(v, fits ? r : static_cast<real>(value), 12, 5);
  } else {
    const long double p = std::floor(std::log10(std::fabs(value))) + 1;
    rec::put_E(v, static_cast<real>(value / std::pow(10.0L, p)), 12, 5);
    const std::size_t e = v.find('E');
    const long exponent = std::stol(v.substr(e + 1)) + static_cast<long>(p);
    v.erase(e);
    v += exponent < 0 ? "E-" : "E+";
    std::string digits = rec::I(static_cast<integer>(exponent < 0 ? -exponent : exponent), 6);
    digits.erase(0, digits.find_first_not_of(' '));
    if (digits.size() < 2) v += '0';
    v += digits;
  }
  const std::size_t first = v.find_first_not_of(' ');
  return first == std::string::npos ? v : v.substr(first);
}

}  // namespace

std::string design_failure_lines(const DesignFailure& f) {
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
}

Outcome failure_outcome(std::exception_ptr e) noexcept {
  Outcome o;
  try {
    try {
      std::rethrow_exception(e);
    } catch (const rec::RunFailure& f) {
      o.lines = rec::failure_lines(f);
      o.status = 1;
    } catch (const DesignFailure& f) {
      o.lines = design_failure_lines(f);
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

// Appends the failure lines to the report and the trace, so that a reader of
// either file sees that the run stopped and why.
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
