#pragma once
// Read and write statements: one statement transfers its items through one
// format on one unit.
//
//   rec::write<"(' W18IP =',E12.5)">(io, d.ITRC, d.W18IP);
//   rec::read<"(2F5.0,I5,2F5.0)">(io, d.IN, d.PERIOD, d.DISRAT, d.NLANES, d.LANEW, d.SHLDW);
//
// The format is parsed at compile time and the items are checked against it
// there (F and E take a real, I an integer, A a text); an array item gives its
// elements in index order. Statements whose item count is known only at run
// time use a Writer or Reader directly, which checks each item as it comes.
//
// Working through a format: for each item the format is scanned onward,
// carrying out literals, X and / on the way, up to the next data descriptor.
// When the closing parenthesis is reached while items remain, the record
// ends and scanning starts again from the beginning (reversion). When the
// items are exhausted, scanning goes on through literals, X and / up to the
// next data descriptor or the closing parenthesis.

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "design/types.h"
#include "notation/text.h"
#include "notation/format.h"
#include "notation/units.h"

namespace tolvan::rec {

// Outcome of reading one numeric field.
enum class FieldStatus { Ok, NotANumber, OutOfRange };

// Reads an F field of text (blanks and tabs inside it count as zeros, leading
// ones are ignored; an exponent is E or D with optional sign, or a sign
// directly after the digits; without a point the value is divided by 10^d).
FieldStatus read_real(std::string_view field, int d, real& out);
// Reads an I field: an optional sign and digits, within 32 bits.
FieldStatus read_integer(std::string_view field, integer& out);

// Takes the field of width w at column col (from 0) of a record, as a read
// statement does, and moves col past it: a field beyond the record's end is
// empty, one the end cuts short is what is left, and a comma inside a
// number ends it at once, the next field starting after the comma.
inline std::string_view take_field(std::string_view record, std::size_t& col, std::size_t w, bool numeric) {
  std::string_view in;
  if (col < record.size()) in = record.substr(col, std::min(w, record.size() - col));
  if (numeric) {
    const auto comma = in.find(',');
    if (comma != std::string_view::npos) {
      col += comma + 1;
      return in.substr(0, comma);
    }
  }
  col += w;
  return in;
}

// Where a statement stands in its format. The statement (a Writer or a
// Reader) carries out the descriptors: `nondata(x)` for literals, X and /,
// `reversion()` when the closing parenthesis is reached with items left.
class Scan {
 public:
  explicit Scan(FormatView f) : f_(f) {}

  // The next data descriptor, carrying out every other descriptor on the way;
  // at the closing parenthesis the format is used again from its start.
  template <class Statement>
  const Desc& next_data(Statement& s) {
    while (true) {
      if (pos_ == f_.nd) {
        if (f_.ndata == 0) throw std::logic_error("an item for a format without data descriptors");
        s.reversion();
        pos_ = 0;
        used_ = 0;
        continue;
      }
      const Desc& x = f_.desc[pos_];
      if (is_data(x.op)) {
        if (++used_ == x.rep) { ++pos_; used_ = 0; }
        return x;
      }
      s.nondata(x);
      ++pos_;
    }
  }

  // The items are exhausted: the descriptors up to the next data descriptor
  // or the closing parenthesis are still carried out.
  template <class Statement>
  void finish(Statement& s) {
    while (pos_ < f_.nd && !is_data(f_.desc[pos_].op)) s.nondata(f_.desc[pos_++]);
  }

  const FormatView& format() const { return f_; }

 private:
  FormatView f_;
  int pos_ = 0;
  int used_ = 0;  // items given to the repeated data descriptor at pos_
};

class Writer {
 public:
  Writer(OutUnit& unit, FormatView f);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& put(real v);
  Writer& put(integer v);
  Writer& put(std::string_view text);
  template <std::size_t N>
  Writer& put(const Text<N>& t) { return put(t.view()); }
  template <class T, std::size_t N>
  Writer& put(const Arr<T, N>& a) {
    for (int i = 1; i <= static_cast<int>(N); ++i) put(a(i));
    return *this;
  }
  // Ends the statement: trailing literals, X and / are written, and the
  // statement's last record.
  void end();

 private:
  friend class Scan;
  const Desc& next_data() { return scan_.next_data(*this); }
  void nondata(const Desc& x);
  void reversion() { end_record(); }
  void end_record();

  OutUnit& unit_;
  Scan scan_;
  std::string& rec_;
  const bool discards_;  // a unit that keeps nothing: the items are not even formatted
};

class Reader {
 public:
  // Begins the statement with the next record of the unit.
  Reader(InUnit& unit, FormatView f);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Reader& get(real& v);
  Reader& get(integer& v);
  Reader& get(char* text, std::size_t n);
  template <std::size_t N>
  Reader& get(Text<N>& t) { return get(t.c.data(), N); }
  template <class T, std::size_t N>
  Reader& get(Arr<T, N>& a) {
    for (int i = 1; i <= static_cast<int>(N); ++i) get(a(i));
    return *this;
  }
  void end();

 private:
  friend class Scan;
  const Desc& next_data() { return scan_.next_data(*this); }
  void nondata(const Desc& x);
  void reversion() { next_record(); }
  void next_record();
  std::string_view field(int w, bool numeric, int& width_used);
  [[noreturn]] void bad_field(int code, int first_col, int width);

  InUnit& unit_;
  Scan scan_;
  std::string_view rec_;
  std::size_t col_ = 0;
};

// ------------------------------------------------ compile-time item lists

template <class T> struct ItemOf { static constexpr bool ok = false; };
template <> struct ItemOf<real> { static constexpr bool ok = true; static constexpr Kind kind = Kind::Real; static constexpr std::size_t count = 1; };
template <> struct ItemOf<integer> { static constexpr bool ok = true; static constexpr Kind kind = Kind::Int; static constexpr std::size_t count = 1; };
template <std::size_t N> struct ItemOf<Text<N>> { static constexpr bool ok = true; static constexpr Kind kind = Kind::Text; static constexpr std::size_t count = 1; };
template <class T, std::size_t N> struct ItemOf<Arr<T, N>> {
  static constexpr bool ok = ItemOf<T>::ok;
  static constexpr Kind kind = ItemOf<T>::kind;
  static constexpr std::size_t count = N;
};

template <class... Args>
constexpr auto kinds_of() {
  constexpr std::size_t K = (ItemOf<Args>::count + ... + 0);
  std::array<Kind, K> a{};
  [[maybe_unused]] std::size_t i = 0;
  ((void)[&] { for (std::size_t j = 0; j < ItemOf<Args>::count; ++j) a[i++] = ItemOf<Args>::kind; }(), ...);
  return a;
}

template <FixedString S, class... Args>
void write(Units& io, int unit, const Args&... items) {
  static_assert((ItemOf<Args>::ok && ...), "an item must be a real, an integer, a text or an array of them");
  static_assert(check(ParsedOf<S>::value, kinds_of<Args...>(), false), "the items do not fit the format");
  OutUnit& u = io.out(unit);
  if (u.discards()) return;
  Writer w(u, ParsedOf<S>::fmt());
  (w.put(items), ...);
  w.end();
}

template <FixedString S, class... Args>
void read(Units& io, int unit, Args&... items) {
  static_assert((ItemOf<Args>::ok && ...), "an item must be a real, an integer, a text or an array of them");
  static_assert(check(ParsedOf<S>::value, kinds_of<Args...>(), true), "the items do not fit the format");
  Reader r(io.in(unit), ParsedOf<S>::fmt());
  (r.get(items), ...);
  r.end();
}

// A statement whose items are given one by one at run time.
template <FixedString S>
Writer writer(Units& io, int unit) {
  return Writer(io.out(unit), ParsedOf<S>::fmt());
}

}  // namespace tolvan::rec
