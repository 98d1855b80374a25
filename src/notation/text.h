#pragma once
// Fixed-length texts and 1-based arrays: the two shapes of field that the
// design data record and the record notation share.

#include <array>
#include <cassert>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace tolvan {

// A text field of exactly N characters. It starts NUL-filled, as every text
// of the design data record does before it is read.
template <std::size_t N>
struct Text {
  std::array<char, N> c{};

  static constexpr std::size_t size() { return N; }
  std::string_view view() const { return {c.data(), N}; }
  char& operator[](std::size_t i) { return c[i]; }
  char operator[](std::size_t i) const { return c[i]; }

  // Sets the text from s: longer texts are cut, shorter ones padded with blanks.
  static Text from(std::string_view s) {
    Text t;
    for (std::size_t i = 0; i < N; ++i) t.c[i] = i < s.size() ? s[i] : ' ';
    return t;
  }
  bool operator==(const Text&) const = default;
  // A one-character code compared exactly: "R" matches only an upper-case R.
  bool is(char ch) const requires(N == 1) { return c[0] == ch; }
};

// An array indexed from 1 to N, as the record's arrays are: RMOD(1..24).
template <class T, std::size_t N>
struct Arr {
  std::array<T, N> v{};

  static constexpr std::size_t size() { return N; }
  T& operator()(int i) {
    assert(i >= 1 && static_cast<std::size_t>(i) <= N);
    return v[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && static_cast<std::size_t>(i) <= N);
    return v[static_cast<std::size_t>(i - 1)];
  }
  bool operator==(const Arr&) const = default;
};

}  // namespace tolvan
