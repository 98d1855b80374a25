#pragma once
// Format scanning. A format is a constant text such as
// "(3F5.0,1X,A1,F8.0,3F5.0)"; it is parsed once, at compile time, into a list
// of descriptors, and the items of every statement are checked against it
// there, so that a format that does not fit its items cannot build.
//
// Syntax: "(" descriptors ")". Descriptors are separated by commas; a comma
// may be left out after a quoted literal. Blanks outside apostrophes are
// ignored anywhere. A repeat count may stand before a data descriptor ("6I8").
// Inside a literal two apostrophes stand for one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvan::rec {

enum class Op : std::uint8_t { F, E, I, A, X, Lit, Slash };

inline constexpr bool is_data(Op op) {
  return op == Op::F || op == Op::E || op == Op::I || op == Op::A;
}

struct Desc {
  Op op = Op::Slash;
  std::uint16_t rep = 1;  // repeat count of a data descriptor
  std::uint16_t w = 0;    // field width, or n of nX
  std::uint16_t d = 0;    // digits after the point (F, E)
  std::uint16_t off = 0;  // literal: offset of its text in Parsed::text
  std::uint16_t len = 0;  // literal: length of its text
};

// The parsed form of a format of N characters: it never has more
// descriptors, nor more literal text, than characters.
template <std::size_t N>
struct Parsed {
  Desc desc[N]{};
  char text[N]{};
  int nd = 0;
  int ntext = 0;
  int ndata = 0;  // data descriptors, repeat counts included
};

// A view of a parsed format, as the statement interpreter uses it.
struct FormatView {
  const Desc* desc;
  int nd;
  const char* text;
  int ndata;
  std::string_view lit(const Desc& x) const { return {text + x.off, x.len}; }
};

// The same, held in exactly the room it needs: ND descriptors and NT
// characters of literal text (each at least 1).
template <std::size_t ND, std::size_t NT>
struct Compact {
  Desc desc[ND]{};
  char text[NT]{};
  int nd = 0;
  int ntext = 0;
  int ndata = 0;
};

template <class P>
constexpr FormatView view(const P& p) {
  return {p.desc, p.nd, p.text, p.ndata};
}

// A string literal usable as a template argument: write<"(A6)">(...).
template <std::size_t N>
struct FixedString {
  char s[N]{};
  constexpr FixedString() = default;
  constexpr FixedString(const char (&t)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = t[i];
  }
  static constexpr std::size_t size() { return N - 1; }
  constexpr std::string_view sv() const { return {s, N - 1}; }
};

// Two literals joined, for formats that share a part:
// write<FixedString("(/") + kSection>(...).
template <std::size_t A, std::size_t B>
constexpr FixedString<A + B - 1> operator+(const FixedString<A>& a, const FixedString<B>& b) {
  FixedString<A + B - 1> r;
  for (std::size_t i = 0; i + 1 < A; ++i) r.s[i] = a.s[i];
  for (std::size_t i = 0; i < B; ++i) r.s[A - 1 + i] = b.s[i];
  return r;
}

namespace detail {
// Not constexpr: reaching it in a constant evaluation stops the build at the
// faulty format with this message.
void format_error(const char* what);

constexpr bool is_blank(char c) { return c == ' '; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace detail

template <std::size_t N>
constexpr Parsed<N> parse(std::string_view s) {
  using namespace detail;
  Parsed<N> p;
  std::size_t i = 0;
  auto skip = [&] { while (i < s.size() && is_blank(s[i])) ++i; };
  auto number = [&](int& out) -> bool {
    skip();
    if (i >= s.size() || !is_digit(s[i])) return false;
    int v = 0;
    while (i < s.size() && (is_digit(s[i]) || is_blank(s[i]))) {
      if (is_digit(s[i])) v = v * 10 + (s[i] - '0');
      ++i;
      if (v > 255) format_error("format: number too large");
    }
    out = v;
    return true;
  };
  auto add = [&](Desc x) { p.desc[p.nd++] = x; };

  skip();
  if (i >= s.size() || s[i] != '(') format_error("format: must begin with (");
  ++i;
  bool closed = false;
  while (true) {
    skip();
    if (i >= s.size()) break;
    const char c = s[i];
    if (c == ')') { ++i; closed = true; break; }
    if (c == ',') { ++i; continue; }
    if (c == '/') { ++i; add(Desc{Op::Slash}); continue; }
    if (c == '\'') {
      ++i;
      Desc x{Op::Lit};
      x.off = static_cast<std::uint16_t>(p.ntext);
      bool ended = false;
      while (i < s.size()) {
        if (s[i] == '\'') {
          if (i + 1 < s.size() && s[i + 1] == '\'') { p.text[p.ntext++] = '\''; i += 2; continue; }
          ++i;
          ended = true;
          break;
        }
        p.text[p.ntext++] = s[i++];
      }
      if (!ended) format_error("format: literal without closing apostrophe");
      x.len = static_cast<std::uint16_t>(p.ntext - x.off);
      add(x);
      continue;
    }
    int count = 1;
    const bool has_count = number(count);
    skip();
    if (i >= s.size()) format_error("format: ends inside a descriptor");
    const char letter = upper(s[i++]);
    Desc x;
    if (letter == 'X') {
      x.op = Op::X;
      x.w = static_cast<std::uint16_t>(count);
      if (!has_count || count < 1) format_error("format: X needs a count");
      add(x);
      continue;
    }
    if (letter == 'F' || letter == 'E') x.op = letter == 'F' ? Op::F : Op::E;
    else if (letter == 'I') x.op = Op::I;
    else if (letter == 'A') x.op = Op::A;
    else format_error("format: unknown descriptor");
    if (count < 1) format_error("format: repeat count must be positive");
    x.rep = static_cast<std::uint16_t>(count);
    int w = 0;
    if (!number(w) || w < 1) format_error("format: data descriptor needs a width");
    x.w = static_cast<std::uint16_t>(w);
    if (x.op == Op::F || x.op == Op::E) {
      skip();
      if (i >= s.size() || s[i] != '.') format_error("format: F and E need .d");
      ++i;
      int d = 0;
      if (!number(d)) format_error("format: F and E need .d");
      x.d = static_cast<std::uint16_t>(d);
    }
    p.ndata += count;
    add(x);
  }
  if (!closed) format_error("format: missing closing parenthesis");
  skip();
  if (i != s.size()) format_error("format: text after the closing parenthesis");
  return p;
}

template <std::size_t ND, std::size_t NT, std::size_t N>
constexpr Compact<ND, NT> compact(const Parsed<N>& p) {
  Compact<ND, NT> c;
  for (int i = 0; i < p.nd; ++i) c.desc[i] = p.desc[i];
  for (int i = 0; i < p.ntext; ++i) c.text[i] = p.text[i];
  c.nd = p.nd;
  c.ntext = p.ntext;
  c.ndata = p.ndata;
  return c;
}

constexpr std::size_t at_least_one(int n) { return n > 0 ? static_cast<std::size_t>(n) : 1; }

// The parsed format of a literal, held once in read-only storage in its
// compact form, so that the formats a run uses lie close together. The full
// parse serves only the compilation.
template <FixedString S>
struct ParsedOf {
  static constexpr Parsed<S.size() + 1> parsed = parse<S.size() + 1>(S.sv());
  static constexpr Compact<at_least_one(parsed.nd), at_least_one(parsed.ntext)> value =
      compact<at_least_one(parsed.nd), at_least_one(parsed.ntext)>(parsed);
  static constexpr FormatView fmt() { return view(value); }
};

// Item kinds, for checking items against descriptors.
enum class Kind : std::uint8_t { Real, Int, Text };

inline constexpr bool fits(Op op, Kind k) {
  switch (op) {
    case Op::F:
    case Op::E: return k == Kind::Real;
    case Op::I: return k == Kind::Int;
    case Op::A: return k == Kind::Text;
    default: return false;
  }
}

// Walks the format over the items as a statement does, reversion included,
// and says whether every item meets a descriptor of its kind. A read format
// may hold no literal and no E.
template <class P, std::size_t K>
constexpr bool check(const P& p, const std::array<Kind, K>& items, bool reading) {
  if (reading) {
    for (int j = 0; j < p.nd; ++j)
      if (p.desc[j].op == Op::Lit || p.desc[j].op == Op::E) return false;
  }
  if (K > 0 && p.ndata == 0) return false;
  int pos = 0, used = 0;
  for (std::size_t k = 0; k < K; ++k) {
    while (true) {
      if (pos == p.nd) { pos = 0; used = 0; continue; }
      const Desc& x = p.desc[pos];
      if (!is_data(x.op)) { ++pos; continue; }
      if (!fits(x.op, items[k])) return false;
      if (++used == x.rep) { ++pos; used = 0; }
      break;
    }
  }
  return true;
}

// The data descriptor that item k of a statement in format S meets (items
// counted from 0), found as check() walks the format.
template <FixedString S>
constexpr Desc item_descriptor(int k) {
  constexpr auto& p = ParsedOf<S>::value;
  static_assert(p.ndata > 0, "a format without data descriptors has no items");
  int pos = 0, used = 0;
  while (true) {
    if (pos == p.nd) { pos = 0; used = 0; continue; }
    const Desc& x = p.desc[pos];
    if (!is_data(x.op)) { ++pos; continue; }
    if (k-- == 0) return x;
    if (++used == x.rep) { ++pos; used = 0; }
  }
}

}  // namespace tolvan::rec
