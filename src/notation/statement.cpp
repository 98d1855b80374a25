/*
 * Carries out read and write statements by driving a format against a unit. For each item, put or
 * get asks the Scan for the next data descriptor; on the way the Scan calls back nondata and
 * reversion, which add text, skip columns or move to another record. Writer builds a record in the
 * unit's scratch string and hands it over at each slash, reversion and end(). Reader fetches its
 * first record on construction and cuts fields from it at col_, which read_real and read_integer
 * convert.
 */
#include "notation/statement.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "notation/failure.h"
#include "notation/render.h"

namespace tolvan::rec {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The field after its leading blanks, with every later blank or tab read as
// the digit 0. Fields are at most 255 columns wide.
std::size_t zero_blanks(std::string_view f, char* s) {
  std::size_t i = 0, n = 0;
  while (i < f.size() && blank(f[i])) ++i;
  // Since later blanks become digits, " 12 " gives "120". The limit of 255 keeps the copy inside
  // the callers' 256-byte arrays; no NUL is added, so callers go by the returned length.
  for (; i < f.size() && n < 255; ++i) s[n++] = blank(f[i]) ? '0' : f[i];
  return n;
}

// Takes an optional sign at s[k]; true when it is a minus.
bool take_sign(const char* s, std::size_t n, std::size_t& k) {
  if (k < n && (s[k] == '+' || s[k] == '-')) return s[k++] == '-';
  return false;
}

}  // namespace

// Gathers the digits as an integer with a power of ten and lets from_chars round once. With d = 2,
// "12345" becomes 12345e-2, or 123.45; "1.5E3" has its own point, so d is ignored and it becomes
// 15e2. An all-blank field is zero, and out is 0 after any failure.
FieldStatus read_real(std::string_view field, int d, real& out) {
  char s[256];
  const std::size_t n = zero_blanks(field, s);
  out = 0;
  std::size_t k = 0;
  const bool neg = take_sign(s, n, k);
  // Mantissa: digits with an optional point. Leading zeros do not matter.
  char m[300];
  std::size_t nm = 0, ndigits = 0;
  long after_point = 0;
  bool point = false;
  for (; k < n && (digit(s[k]) || s[k] == '.'); ++k) {
    if (s[k] == '.') {
      if (point) return FieldStatus::NotANumber;
      point = true;
      continue;
    }
    ++ndigits;
    if (point) ++after_point;
    // A dropped leading zero still counts in after_point: "0.05" leaves m = "5" with after_point
    // 2, hence 5e-2.
    if (nm > 0 || s[k] != '0') m[nm++] = s[k];
  }
  // Exponent: E or D with an optional sign, or a sign alone, then digits.
  long exp = 0;
  if (k < n) {
    if (ndigits == 0) return FieldStatus::NotANumber;
    // A letter is skipped here but a bare sign is left for take_sign, so "1.5+3" reads like
    // "1.5E+3".
    if (s[k] == 'E' || s[k] == 'e' || s[k] == 'D' || s[k] == 'd') ++k;
    else if (s[k] != '+' && s[k] != '-') return FieldStatus::NotANumber;
    const bool eneg = take_sign(s, n, k);
    if (k >= n) return FieldStatus::NotANumber;
    for (; k < n; ++k) {
      if (!digit(s[k])) return FieldStatus::NotANumber;
      // Further digits are checked but no longer added, so exp stays below 10000000 and its text
      // fits in m after at most 255 digits.
      if (exp < 1000000) exp = exp * 10 + (s[k] - '0');
    }
    if (eneg) exp = -exp;
  }
  if (nm == 0) return FieldStatus::Ok;  // zero, or a sign or point without digits
  // The value is the integer m times 10^e10; without a point it is divided by 10^d.
  const long e10 = exp - (point ? after_point : d);
  m[nm] = 'e';
  const auto r = std::to_chars(m + nm + 1, m + sizeof m, e10);
  float v = 0;
  const auto res = std::from_chars(m, r.ptr, v);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike. As m has no leading zero, the value is 0.m
    // times 10^(nm + e10): "1E39" with d = 0 gives 40, too large; "1E-50" gives -49 and becomes
    // zero.
    if (static_cast<long>(nm) + e10 > 0) return FieldStatus::OutOfRange;
    v = 0;  // below the smallest 32-bit real
  } else if (res.ec != std::errc() || res.ptr != r.ptr) {
    return FieldStatus::NotANumber;
  }
  out = neg ? -v : v;
  return FieldStatus::Ok;
}

FieldStatus read_integer(std::string_view field, integer& out) {
  char s[256];
  const std::size_t n = zero_blanks(field, s);
  out = 0;
  std::size_t k = 0;
  const bool neg = take_sign(s, n, k);
  std::int64_t v = 0;
  for (; k < n; ++k) {
    if (!digit(s[k])) return FieldStatus::NotANumber;
    v = v * 10 + (s[k] - '0');
    // Checked at each digit, so v cannot overflow. 2147483648 passes here because it is valid
    // after a minus; without one the later test refuses it.
    if (v > 2147483648LL) return FieldStatus::OutOfRange;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) return FieldStatus::OutOfRange;
  out = static_cast<integer>(v);
  return FieldStatus::Ok;
}

// ---------------------------------------------------------------- writing

Writer::Writer(OutUnit& unit, FormatView f)
    : unit_(unit), scan_(f), rec_(unit.scratch()), discards_(unit.discards()) {
  // Drops text left by a statement that stopped before its end().
  rec_.clear();
}

void Writer::end_record() {
  if (discards_) return;
  unit_.record(rec_);
  rec_.clear();
}

void Writer::nondata(const Desc& x) {
  switch (x.op) {
    case Op::Lit: rec_.append(scan_.format().lit(x)); break;
    case Op::X: rec_.append(x.w, ' '); break;
    default: end_record(); break;  // slash
  }
}

Writer& Writer::put(real v) {
  // Returns before the scan, so the format position does not move and the item's type is not
  // checked.
  if (discards_) return *this;
  const Desc& x = next_data();
  if (x.op == Op::F) put_F(rec_, v, x.w, x.d);
  else if (x.op == Op::E) put_E(rec_, v, x.w, x.d);
  else throw std::logic_error("a real item meets a descriptor that is not F or E");
  return *this;
}

Writer& Writer::put(integer v) {
  if (discards_) return *this;
  const Desc& x = next_data();
  if (x.op != Op::I) throw std::logic_error("an integer item meets a descriptor that is not I");
  put_I(rec_, v, x.w);
  return *this;
}

Writer& Writer::put(std::string_view text) {
  if (discards_) return *this;
  const Desc& x = next_data();
  if (x.op != Op::A) throw std::logic_error("a text item meets a descriptor that is not A");
  put_A(rec_, text, x.w);
  return *this;
}

// Must be called, as no destructor writes the last record. A trailing slash ends one record and
// end_record then writes another, empty one.
void Writer::end() {
  if (discards_) return;
  scan_.finish(*this);
  end_record();
}

// ---------------------------------------------------------------- reading

Reader::Reader(InUnit& unit, FormatView f) : unit_(unit), scan_(f) { next_record(); }

// Whatever is left of the current record is skipped. A failed read is not counted by the unit,
// hence the + 1 in the message.
void Reader::next_record() {
  if (!unit_.next(rec_)) {
    RunFailure f(kOperation, kCodeEndOfFile, unit_.name(),
                 "reading record " + std::to_string(unit_.records_read() + 1) +
                     ": the file ends before it");
    // Lines ending in LF alone read as fewer, longer records.
    if (unit_.saw_line_feed()) f.hint = kLineFeedHint;
    f.record = unit_.records_read() + 1;
    throw f;
  }
  col_ = 0;
}

void Reader::nondata(const Desc& x) {
  // May pass the record's end; fields taken there are empty.
  if (x.op == Op::X) col_ += x.w;
  else if (x.op == Op::Slash) next_record();
  else throw std::logic_error("a literal in a read format");
}

std::string_view Reader::field(int w, bool numeric, int& first_col) {
  first_col = static_cast<int>(col_) + 1;
  return take_field(rec_, col_, static_cast<std::size_t>(w), numeric);
}

// Reports the descriptor's full width, even where a comma or the record's end cut the field short:
// column 6 with width 5 gives 6-10.
void Reader::bad_field(int code, int first_col, int width) {
  RunFailure f(kDataFormat, code, unit_.name(),
               "reading record " + std::to_string(unit_.records_read()) + ", columns " +
                   std::to_string(first_col) + "-" + std::to_string(first_col + width - 1));
  if (rec_.find('\n') != std::string_view::npos) f.hint = kLineFeedHint;
  f.record = unit_.records_read();
  f.first_column = first_col;
  f.last_column = first_col + width - 1;
  throw f;
}

Reader& Reader::get(real& v) {
  const Desc& x = next_data();
  if (x.op != Op::F) throw std::logic_error("a real item meets a read descriptor that is not F");
  int first = 0;
  const auto f = field(x.w, true, first);
  if (read_real(f, x.d, v) != FieldStatus::Ok) bad_field(kCodeBadReal, first, x.w);
  return *this;
}

Reader& Reader::get(integer& v) {
  const Desc& x = next_data();
  if (x.op != Op::I) throw std::logic_error("an integer item meets a read descriptor that is not I");
  int first = 0;
  const auto f = field(x.w, true, first);
  if (read_integer(f, v) != FieldStatus::Ok) bad_field(kCodeBadInteger, first, x.w);
  return *this;
}

Reader& Reader::get(char* text, std::size_t n) {
  const Desc& x = next_data();
  if (x.op != Op::A) throw std::logic_error("a text item meets a read descriptor that is not A");
  int first = 0;
  const auto f = field(x.w, false, first);
  const std::size_t w = x.w;
  // The w columns, blanks beyond the end of the record.
  auto column = [&](std::size_t i) { return i < f.size() ? f[i] : ' '; };
  // A wide field gives its rightmost n columns: "ABCDE" into 3 characters is "CDE". A narrow one
  // is padded on the right: "ABC" into 5 is "ABC" and two blanks.
  if (w >= n) {
    for (std::size_t i = 0; i < n; ++i) text[i] = column(w - n + i);
  } else {
    for (std::size_t i = 0; i < n; ++i) text[i] = i < w ? column(i) : ' ';
  }
  return *this;
}

// A slash after the last item still fetches a record, so this can fail at the end of the file.
void Reader::end() { scan_.finish(*this); }

}  // namespace tolvan::rec
