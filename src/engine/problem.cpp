// A problem: the text of its input data file and the record it reads into.
// Changing an input writes its columns and reads the whole text again, so
// the record is always exactly what TOLVAN1A reads from that text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/problem_impl.h"
#include "equations/seasons.h"
#include "flexible/flexible.h"
#include "input/readin.h"
#include "input/layout.h"
#include "input/records.h"
#include "engine/fields.h"
#include "design/strategy.h"
#include "notation/statement.h"
#include "run/memory_run.h"

namespace tolvan::engine {

namespace {

// The failure lines as one text: no empty first line, lines joined by "\n".
std::string plain_lines(std::string_view lines) {
  std::string s;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find("\r\n", at);
    if (end == std::string_view::npos) end = lines.size();
    const std::string_view line = lines.substr(at, end - at);
    if (!(s.empty() && line.empty())) {
      if (!s.empty()) s += '\n';
      s += line;
    }
    at = end + 2;
  }
  return s;
}

}  // namespace

static_assert(static_cast<int>(ReadFailureKind::Blocking) == rec::kBlocking &&
              static_cast<int>(ReadFailureKind::DataFormat) == rec::kDataFormat);
static_assert(static_cast<int>(ReadFailureCode::EndOfFile) == rec::kCodeEndOfFile &&
              static_cast<int>(ReadFailureCode::BadReal) == rec::kCodeBadReal &&
              static_cast<int>(ReadFailureCode::BadInteger) == rec::kCodeBadInteger &&
              static_cast<int>(ReadFailureCode::LineTooLong) == rec::kCodeLineTooLong &&
              static_cast<int>(ReadFailureCode::BadName) == rec::kCodeBadName &&
              static_cast<int>(ReadFailureCode::NotFound) == rec::kCodeNotFound &&
              static_cast<int>(ReadFailureCode::NoDirectory) == rec::kCodeNoDirectory &&
              static_cast<int>(ReadFailureCode::SystemRefusal) == rec::kCodeSystemBase);

std::string_view name_of(ReadFailureKind kind) { return rec::kind_name(static_cast<int>(kind)); }

ReadFailure read_failure_of(const rec::RunFailure& f) {
  ReadFailure r;
  r.kind = static_cast<ReadFailureKind>(f.kind);
  r.kind_name = rec::kind_name(f.kind);
  r.code = static_cast<ReadFailureCode>(f.code);
  r.file = f.file;
  r.where = f.where;
  r.record = f.record;
  r.first_column = f.first_column;
  r.last_column = f.last_column;
  r.message = plain_lines(rec::failure_lines(f));
  return r;
}

std::string plain_failure_lines(std::string_view lines) { return plain_lines(lines); }

void Problem::Impl::reread() {
  d = run_record();
  failure.reset();
  MemoryRun run(text, name, MemoryRun::Outputs::None);
  try {
    read_inputs(d, run.io);
  } catch (const rec::RunFailure& f) {
    failure = read_failure_of(f);
  }
}

// ------------------------------------------------------------------ shape

std::string Shape::name() const {
  std::string s;
  switch (pavement) {
    case Pavement::Analysis: return "analysis";
    case Pavement::Flexible: s = "flexible"; break;
    case Pavement::Rigid: s = "rigid"; break;
  }
  if (overlay == OverlayKind::Flexible) s += second_overlay ? "+flexible-overlays" : "+flexible-overlay";
  if (overlay == OverlayKind::Rigid) s += "+rigid-overlay";
  return s;
}

unsigned Shape::applies() const {
  unsigned m = pavement == Pavement::Analysis ? kAnalysis : pavement == Pavement::Rigid ? kRigid : kFlexible;
  if (overlay == OverlayKind::Flexible) m |= kFlexibleOverlay;
  if (overlay == OverlayKind::Rigid) m |= kRigidOverlay;
  return m;
}

Shape shape_of(const DesignRecord& d) {
  Shape s;
  const Strategy st = decide(d);
  if (st.analysis_only) return s;
  s.pavement = st.rigid ? Pavement::Rigid : Pavement::Flexible;
  if (st.overlay) s.overlay = st.rigid_overlay ? OverlayKind::Rigid : OverlayKind::Flexible;
  s.second_overlay = st.overlay && !st.rigid_overlay && st.second_overlay;
  return s;
}

// ------------------------------------------------------------- problems

Problem::Problem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Problem::Problem(const Problem& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Problem& Problem::operator=(const Problem& o) {
  if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
  return *this;
}
Problem::Problem(Problem&&) noexcept = default;
Problem& Problem::operator=(Problem&&) noexcept = default;
Problem::~Problem() = default;

Problem Problem::read(std::string text, std::string file_name) {
  auto impl = std::make_unique<Impl>();
  impl->text = std::move(text);
  impl->name = std::move(file_name);
  impl->reread();
  return Problem(std::move(impl));
}

bool Problem::ok() const { return !impl_->failure.has_value(); }
const std::optional<ReadFailure>& Problem::read_failure() const { return impl_->failure; }
const std::string& Problem::text() const { return impl_->text; }
const std::string& Problem::file_name() const { return impl_->name; }
Shape Problem::shape() const { return shape_of(impl_->d); }
const Context& Problem::context() const { return impl_->context; }
void Problem::set_context(Context context) { impl_->context = std::move(context); }

std::string Problem::problem_number() const { return std::string(impl_->d.PROBNO.view()); }

std::array<std::string, 2> Problem::title() const {
  return {std::string(impl_->d.TITLE(1).view()), std::string(impl_->d.TITLE(2).view())};
}

std::vector<std::string> split_records(std::string_view text) {
  std::vector<std::string> recs;
  std::string line;
  bool any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 26) break;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      recs.push_back(std::move(line));
      line.clear();
      any = false;
      ++i;
      continue;
    }
    line += c;
    any = true;
  }
  if (any) recs.push_back(std::move(line));
  return recs;
}

std::vector<std::string> Problem::records() const { return split_records(impl_->text); }

int records_needed(const Shape& s) { return input::records_needed(s); }

int Problem::records_needed() const { return engine::records_needed(shape()); }

int record_of(const NamedInput& n, const Shape& shape) {
  return input::record_of(n.section, n.index, n.applies, shape);
}

int Problem::record_of(const NamedInput& input) const { return engine::record_of(input, shape()); }

int Problem::seasons() const { return seasons_of(impl_->d.RMOD); }
int Problem::layers() const { return layers_of(impl_->d.ACOEF); }

std::vector<Problem::TakenField> Problem::fields_taken(int record) const {
  const std::vector<std::string> recs = records();
  std::string_view line;
  if (record >= 1 && record <= static_cast<int>(recs.size())) line = recs[static_cast<std::size_t>(record - 1)];
  std::vector<TakenField> out;
  for (const input::Taken& t : input::fields_taken(line, record, shape()))
    out.push_back({t.field ? &named_inputs()[input::row_of(*t.field)] : nullptr, t.first_column, t.last_column,
                   t.comma});
  return out;
}

// ------------------------------------------------------------ named inputs

namespace {

const NamedInput& known(std::string_view name) {
  const NamedInput* n = find_input(name);
  if (!n) throw InputError(std::string(name), "there is no input named " + std::string(name));
  return *n;
}

int part_of(const Problem& p, const NamedInput& n) {
  const int r = p.record_of(n);
  if (r == 0)
    throw InputError(std::string(n.name), std::string(n.name) + " is not part of this problem (" +
                                              p.shape().name() + ")");
  return r;
}

bool numeric(Kind k) { return k == Kind::Real || k == Kind::Integer; }

}  // namespace

double Problem::value(std::string_view name) const {
  const NamedInput& n = known(name);
  part_of(*this, n);
  if (!numeric(n.kind)) throw InputError(std::string(n.name), std::string(n.name) + " is a text, not a number");
  input::FieldRef f = field_of(impl_->d, n);
  return f.r ? static_cast<double>(*f.r) : static_cast<double>(*f.i);
}

std::string Problem::text_of(std::string_view name) const {
  const NamedInput& n = known(name);
  part_of(*this, n);
  if (numeric(n.kind)) throw InputError(std::string(n.name), std::string(n.name) + " is a number, not a text");
  input::FieldRef f = field_of(impl_->d, n);
  std::string t(f.text, f.size);
  return t;
}

namespace {

// The plain digits and the power of ten of the fixed columns' writing: as
// many digits as fit, without the zero before the point; nullopt when
// `value` fits neither way.
std::optional<std::string> digits_text(const NamedInput& input, double value) {
  const std::size_t w = static_cast<std::size_t>(input.width);
  // Right-justified in the field, and only a text that reads as a number.
  auto justify = [&](std::string s) -> std::optional<std::string> {
    if (s.size() > w) return std::nullopt;
    s.insert(0, w - s.size(), ' ');
    if (input.kind == Kind::Integer) {
      integer i = 0;
      if (rec::read_integer(s, i) != rec::FieldStatus::Ok) return std::nullopt;
    } else {
      real r = 0;
      if (rec::read_real(s, input.decimals, r) != rec::FieldStatus::Ok) return std::nullopt;
    }
    return s;
  };
  if (!std::isfinite(value)) return std::nullopt;
  if (input.kind == Kind::Integer) {
    if (value != std::trunc(value) || value < -2147483648.0 || value > 2147483647.0) return std::nullopt;
    return justify(std::to_string(static_cast<long long>(value)));
  }
  if (input.kind != Kind::Real) return std::nullopt;
  if (value == 0) return justify("0");
  char buf[64];
  // Whole numbers without a point; fractions with as many decimals as fit,
  // trailing zeros and the zero before the point dropped.
  // std::to_chars with a precision writes what printf's %.*f writes, only
  // faster.
  auto fixed = [&](int p) {
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, p);
    return std::string(buf, r.ptr);
  };
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    const std::string s = fixed(0);
    if (s.size() <= w) return justify(s);
  }
  // A text with d decimals fits only when the integer digits, the sign and
  // the point leave room for them; the integer part written at any precision
  // has at least the digits of the value's own (rounding only adds one), so
  // precisions above `start` never fit unless their trailing zeros are
  // dropped, and then they give the text of a precision at or below it.
  int start = static_cast<int>(w);
  {
    const double whole = std::fabs(std::trunc(value));
    int digits = 0;
    for (double ten = 1; digits < 40 && whole >= ten; ten *= 10) ++digits;
    const int taken = digits + (value < 0 ? 1 : 0) + 1;  // with the point
    start = std::clamp(static_cast<int>(w) - taken, 0, static_cast<int>(w));
  }
  for (int p = start; p >= 0; --p) {
    std::string s = fixed(p);
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
    }
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    if (s == "." || s == "-." || s == "-0" || s == "-") continue;
    if (s.size() <= w && s != "." ) {
      if (s.back() == '.' && s.size() > 1) s.pop_back();  // a whole number reads without its point
      return justify(s);
    }
  }
  // Too large or too small for plain digits: a power of ten.
  for (int p = static_cast<int>(w); p >= 0; --p) {
    std::snprintf(buf, sizeof buf, "%.*E", p, value);
    std::string s(buf);
    const std::size_t e = s.find('E');
    std::string mant = s.substr(0, e);
    int exp = std::atoi(s.c_str() + e + 1);
    if (mant.find('.') != std::string::npos) {
      while (mant.back() == '0') mant.pop_back();
      if (mant.back() == '.') mant.pop_back();
    }
    const std::string t = mant + "E" + std::to_string(exp);
    if (t.size() <= w) return justify(t);
  }
  return std::nullopt;
}

// The decimal exponent of the first significant digit of a value (not 0).
int first_digit_power(double value) { return static_cast<int>(std::floor(std::log10(std::fabs(value)))); }

// The most significant digits the columns take of the value as digits times
// a power of ten ("105E3": 3 in five columns).
int exponent_digits(const NamedInput& input, double value) {
  const int p = first_digit_power(value);
  const int sign = value < 0 ? 1 : 0;
  for (int m = 9; m >= 1; --m) {
    const int power = p - (m - 1) + input.decimals;
    const int size = sign + m + 1 + static_cast<int>(std::to_string(power).size());
    if (size <= input.width) return m;
  }
  return 0;
}

// The significant digits of the value the plain digits of its columns hold
// (4 of 5.9055 in five columns, "5.906"; 1 of 0.000123, ".0001").
int plain_digits(const NamedInput& input, double value) {
  const int p = first_digit_power(value);
  const int room = input.width - (value < 0 ? 1 : 0);
  if (p >= 0) return p + 1 > room ? 0 : std::max(p + 1, room - 1);
  return room - 1 + p + 1;  // the point, then -p - 1 zeros
}

// What a text of the columns reads as.
std::optional<float> read_back(const NamedInput& input, const std::string& text) {
  real r = 0;
  if (rec::read_real(text, input.decimals, r) != rec::FieldStatus::Ok) return std::nullopt;
  return r;
}

// A value its columns hold only in part, with the most significant digits
// they take: besides the plain digits, a whole number of digits times a
// power of ten ("105E3" for 104999 in five columns, "12E-5" for 0.000123).
// The text that reads closest to the value wins; of two as close, the plain
// digits, then the shorter. (The reader also takes the sign alone for the E,
// "123-6", which would keep a digit more of a small value; it is not written:
// every other reader of a number takes that for a subtraction.)
// A mantissa without a point is divided by 10^d: the power makes up for it.
std::optional<std::string> widest_text(const NamedInput& input, double value, std::optional<std::string> plain) {
  const std::size_t w = static_cast<std::size_t>(input.width);
  std::optional<std::string> best;
  std::size_t best_size = 0;
  double best_error = 0;
  bool best_plain = false;
  const auto consider = [&](const std::string& t, bool plain_digits) {
    if (t.size() > w) return;
    std::string s = std::string(w - t.size(), ' ') + t;
    const std::optional<float> r = read_back(input, s);
    if (!r || !std::isfinite(*r)) return;
    const double error = std::fabs(static_cast<double>(*r) - value);
    if (best && (error > best_error || (error == best_error && (best_plain || t.size() >= best_size)))) return;
    best = std::move(s);
    best_size = t.size();
    best_error = error;
    best_plain = plain_digits;
  };
  if (plain) {
    std::string t = *plain;
    t.erase(0, t.find_first_not_of(' '));
    consider(t, true);
  }
  char buf[64];
  // The most digits a power of ten leaves room for, and one fewer should
  // rounding carry into another digit of the power.
  const int most = exponent_digits(input, value);
  for (int m = std::max(1, most - 1); m <= most; ++m) {
    // m significant digits and the power of ten of the first.
    std::snprintf(buf, sizeof buf, "%.*E", m - 1, value);
    const std::string e(buf);
    const std::size_t at = e.find('E');
    std::string digits;
    for (char c : e.substr(0, at))
      if (c >= '0' && c <= '9') digits += c;
    const int power = std::atoi(e.c_str() + at + 1) - (m - 1) + input.decimals;
    const std::string sign = value < 0 ? "-" : "";
    consider(sign + digits + "E" + std::to_string(power), false);
  }
  return best;
}

}  // namespace

std::optional<std::string> field_text(const NamedInput& input, double value) {
  std::optional<std::string> t = digits_text(input, value);
  if (input.kind != Kind::Real || !std::isfinite(value) || value == 0) return t;
  const auto f = static_cast<float>(value);
  if (t) {
    const std::optional<float> r = read_back(input, *t);
    if (r && *r == f) return t;  // the columns hold it as it is
    // No power of ten keeps more digits than the plain ones.
    if (plain_digits(input, value) >= exponent_digits(input, value)) return t;
  }
  return widest_text(input, value, t);
}

namespace {

// The fields of record `rec` in a problem of this shape.
std::vector<const NamedInput*> layout(int rec, const Shape& shape) {
  std::vector<const NamedInput*> v;
  for (const NamedInput& n : named_inputs())
    if (record_of(n, shape) == rec) v.push_back(&n);
  return v;
}

}  // namespace

void Problem::Impl::write_columns(const NamedInput& n, int rec, const std::string& field) {
  std::vector<std::string> recs = split_records(text);
  while (static_cast<int>(recs.size()) < rec) recs.emplace_back();
  std::string& r = recs[static_cast<std::size_t>(rec - 1)];
  const std::size_t first = static_cast<std::size_t>(n.first_column - 1);
  const std::size_t end = first + static_cast<std::size_t>(n.width);
  const Shape shape = shape_of(d);
  const auto fields = layout(rec, shape);
  // A comma ends a numeric field early and moves every later field: such a
  // record has no fixed columns to write into.
  for (const NamedInput* f : fields) {
    if (!numeric(f->kind)) continue;
    const std::size_t a = static_cast<std::size_t>(f->first_column - 1);
    if (a < r.size() && r.substr(a, static_cast<std::size_t>(f->width)).find(',') != std::string::npos)
      throw InputError(std::string(n.name), "record " + std::to_string(rec) +
                                                " holds a comma inside a number: write it in fixed columns before " +
                                                std::string(n.name) + " can be set");
  }
  if (r.size() < end) {
    // The line grows: a number that the old end of the line cut short reads
    // the same right-justified in its whole field, where the blanks that now
    // follow it cannot count as zeros.
    for (const NamedInput* f : fields) {
      if (!numeric(f->kind)) continue;
      const std::size_t a = static_cast<std::size_t>(f->first_column - 1);
      const std::size_t b = a + static_cast<std::size_t>(f->width);
      if (a < r.size() && r.size() < b && b <= first) {
        const std::string part = r.substr(a);
        r.resize(a);
        r += std::string(static_cast<std::size_t>(f->width) - part.size(), ' ') + part;
      }
    }
    if (r.size() < end) r.resize(end, ' ');
  }
  r.replace(first, static_cast<std::size_t>(n.width), field);
  std::string t;
  for (const std::string& x : recs) {
    t += x;
    t += "\r\n";
  }
  text = std::move(t);
}

bool Problem::Impl::patch(const NamedInput& n, int rec, const std::string& field) {
  if (failure || !numeric(n.kind)) return false;
  // The analysis period and the initial performance period decide whether
  // the overlay records are read.
  if (n.name == "PERIOD" || n.name == "PPFIP" || n.name == "PPRIP") return false;
  // write_columns rewrites the text as whole records, each ended by CR LF:
  // in place is the same only for a text that is so already.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0 || text.find('\x1a') != std::string::npos)
    return false;
  std::size_t start = 0;
  for (int r = 1; r < rec; ++r) {
    const std::size_t e = text.find("\r\n", start);
    if (e == std::string::npos) return false;
    start = e + 2;
  }
  const std::size_t end = text.find("\r\n", start);
  if (end == std::string::npos || start >= text.size()) return false;
  const std::string_view record(text.data() + start, end - start);
  const std::size_t first = static_cast<std::size_t>(n.first_column - 1);
  const std::size_t width = static_cast<std::size_t>(n.width);
  if (record.size() < first + width || record.find(',') != std::string_view::npos || field.size() != width)
    return false;
  input::FieldRef f = field_of(d, n);
  if (f.r) {
    real v = 0;
    if (rec::read_real(field, n.decimals, v) != rec::FieldStatus::Ok) return false;
    *f.r = v;
  } else if (f.i) {
    integer v = 0;
    if (rec::read_integer(field, v) != rec::FieldStatus::Ok) return false;
    *f.i = v;
  } else {
    return false;
  }
  text.replace(start + first, width, field);
  derive_inputs(d);
  return true;
}

namespace {

// A change checked and written out: the input, its record and the text of
// its columns.
struct Edit {
  const NamedInput* n;
  int rec;
  std::string field;
};

// How far off its columns may hold a value written with a power of ten:
// what `tolvan check` warns of in a file.
constexpr double kHeldShare = 0.005;

Edit numeric_edit(const Problem& p, std::string_view name, double value) {
  const NamedInput& n = known(name);
  const int rec = part_of(p, n);
  if (!numeric(n.kind)) throw InputError(std::string(n.name), std::string(n.name) + " is a text: give it a text");
  auto t = field_text(n, value);
  if (!t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", value);
    throw InputError(std::string(n.name), std::string(n.name) + " = " + buf + " does not fit columns " +
                                              std::to_string(n.first_column) + "-" +
                                              std::to_string(n.first_column + n.width - 1) + " of record " +
                                              std::to_string(rec) +
                                              (n.kind == Kind::Integer ? " as a whole number" : ""));
  }
  // The text written holds the value as its columns can: rounded to the
  // last digit they keep in plain digits, or with a power of ten in the most
  // significant digits they take (104999 in five columns as 105E3). A value
  // written as zero, or held more than half a percent off what was given
  // (2**64 in five columns as 18E18), does not fit.
  if (n.kind == Kind::Real) {
    real r = 0;
    rec::read_real(*t, n.decimals, r);
    const double back = static_cast<double>(r);
    const bool power = t->find_first_of("EeDd") != std::string::npos;
    if ((value != 0 && back == 0) || !std::isfinite(back) ||
        (power && std::fabs(back - value) > std::fabs(value) * kHeldShare)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.9g", value);
      std::string shown = *t;
      shown.erase(0, shown.find_first_not_of(' '));
      throw InputError(std::string(n.name), std::string(n.name) + " = " + buf + " does not fit columns " +
                                                std::to_string(n.first_column) + "-" +
                                                std::to_string(n.first_column + n.width - 1) + " of record " +
                                                std::to_string(rec) + " (they would hold it as " + shown + ")");
    }
  }
  return {&n, rec, std::move(*t)};
}

Edit text_edit(const Problem& p, std::string_view name, std::string_view value) {
  const NamedInput& n = known(name);
  const int rec = part_of(p, n);
  if (numeric(n.kind)) throw InputError(std::string(n.name), std::string(n.name) + " is a number: give it a value");
  if (value.size() > static_cast<std::size_t>(n.width))
    throw InputError(std::string(n.name), std::string(n.name) + " takes at most " + std::to_string(n.width) +
                                              " characters (columns " + std::to_string(n.first_column) + "-" +
                                              std::to_string(n.first_column + n.width - 1) + ")");
  for (unsigned char c : value)
    if (c < ' ' || c == 127)
      throw InputError(std::string(n.name), std::string(n.name) + " cannot hold a control character");
  std::string field(value);
  field.resize(static_cast<std::size_t>(n.width), ' ');
  return {&n, rec, std::move(field)};
}

// The codes and the periods decide the shape of a problem and so the
// records the inputs after them are in.
bool decides_shape(const NamedInput& n) {
  return n.kind == Kind::Code || n.name == "PERIOD" || n.name == "PPFIP" || n.name == "PPRIP";
}

}  // namespace

void Problem::set(std::string_view name, double value) {
  const Edit e = numeric_edit(*this, name, value);
  if (impl_->patch(*e.n, e.rec, e.field)) return;
  Impl next = *impl_;
  next.write_columns(*e.n, e.rec, e.field);
  next.reread();
  *impl_ = std::move(next);
}

void Problem::set_text(std::string_view name, std::string_view value) {
  const Edit e = text_edit(*this, name, value);
  Impl next = *impl_;
  next.write_columns(*e.n, e.rec, e.field);
  next.reread();
  *impl_ = std::move(next);
}

// The text is read again only where a change may move the inputs after it:
// after a code or a period, and after each change to a text that does not
// read (where the reading may now get further); otherwise once at the end.
void Problem::set_all(std::span<const Change> changes) {
  Problem next = *this;
  bool unread = false;
  for (const Change& c : changes) {
    const Edit e = c.value ? numeric_edit(next, c.name, *c.value) : text_edit(next, c.name, c.text);
    next.impl_->write_columns(*e.n, e.rec, e.field);
    unread = true;
    if (next.impl_->failure || decides_shape(*e.n)) {
      next.impl_->reread();
      unread = false;
    }
  }
  if (unread) next.impl_->reread();
  *this = std::move(next);
}

}  // namespace tolvan::engine
