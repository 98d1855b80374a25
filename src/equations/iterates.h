#pragma once
// The successive values of an iteration, for the trace of a caller that
// wants to see them. The iterations take a pointer to one of these, null by
// default, and add each new value to it.

#include <array>

#include "design/record.h"

namespace tolvan {

struct Iterates {
  static constexpr int capacity = 32;
  std::array<real, capacity> value{};  // the first values, in pass order
  integer passes = 0;                  // passes made; may exceed capacity

  void add(real x) {
    if (passes < capacity) value[static_cast<std::size_t>(passes)] = x;
    ++passes;
  }
  // The newest value kept (0 before the first pass).
  real last() const {
    if (passes == 0) return 0;
    const int i = passes < capacity ? passes : capacity;
    return value[static_cast<std::size_t>(i - 1)];
  }
};

// Passes after which an iteration that has not settled is a design failure.
// Ordinary problems settle within two to nine.
inline constexpr integer kPassCap = 1000;
inline constexpr const char* kNotSettled = "does not settle in 1000 passes";
static_assert(kPassCap == 1000, "kNotSettled names the cap");

}  // namespace tolvan
