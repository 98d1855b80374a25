#pragma once
// Expectation that a call ends in a StepFailure of the given function and
// quantity, with a finite value, rather than in NaN or an endless loop; and
// the failure a call ends in, for tests that look at more of it.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "equations/design_failure.h"

namespace tolvan::testing {

template <class F>
::testing::AssertionResult FailsWith(F&& call, const std::string& function,
                                     const std::string& quantity) {
  try {
    const auto result = call();
    return ::testing::AssertionFailure() << "returned " << result << " instead of failing";
  } catch (const StepFailure& f) {
    if (f.function != function || f.quantity != quantity)
      return ::testing::AssertionFailure()
             << "failed in " << f.function << " on " << f.quantity << " (" << f.condition
             << "), expected " << function << " on " << quantity;
    if (!std::isfinite(f.value))
      return ::testing::AssertionFailure() << "failure value is not finite";
    if (f.condition.empty()) return ::testing::AssertionFailure() << "no condition given";
    return ::testing::AssertionSuccess();
  }
}

// The failure a call ends in, or none when it returns.
template <class F>
std::optional<StepFailure> failure_of(F&& call) {
  try {
    call();
  } catch (const StepFailure& f) {
    return f;
  }
  return std::nullopt;
}

}  // namespace tolvan::testing
