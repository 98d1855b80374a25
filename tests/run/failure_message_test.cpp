// The console lines of a design failure: the step and the design that called
// it, the quantity with its value in E form, what is wrong, and the inputs to
// look at. A value beyond the range of 32-bit reals keeps its own decimal
// exponent instead of printing as asterisks.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "run/run_end.h"

namespace tolvan {
namespace {

std::string value_line(long double value) {
  StepFailure f("SNFW18", "SN", value, "has no finite 32-bit value");
  const std::string lines = design_failure_lines(f);
  const std::size_t b = lines.find("\r\n  ", lines.find("? Error")) + 4;
  return lines.substr(b, lines.find("\r\n", b) - b);
}

TEST(DesignFailureLines, StepCallerQuantityValueAndInputs) {
  StepFailure f("ZRCALC", "R", 100.0L, "is not below 100");
  f.design = "FLXDES";
  f.inputs = "RELIAB";
  EXPECT_EQ(design_failure_lines(f),
            "\r\n? Error: Design error in ZRCALC, called by FLXDES\r\n"
            "  R = .10000E+03 is not below 100\r\n"
            "  Check RELIAB\r\n");
}

TEST(DesignFailureLines, AStepFailingOnItsOwnNamesNoCallerAndAGenericCheck) {
  StepFailure f("RIGOV", "BCOV", -1.0L, "is not positive");
  f.design = "RIGOV";
  EXPECT_EQ(design_failure_lines(f),
            "\r\n? Error: Design error in RIGOV\r\n"
            "  BCOV = -.10000E+01 is not positive\r\n"
            "  Check the inputs of the problem\r\n");
}

TEST(DesignFailureLines, ValuesInAndBeyondTheRangeOf32BitReals) {
  const struct {
    long double value;
    const char* shown;
  } cases[] = {
      {0.0L, "SN = .00000E+00"},
      {-0.48096L, "SN = -.48096E+00"},
      {6e38L, "SN = .60000E+39"},               // just beyond the largest 32-bit real
      {2.1507e972L, "SN = .21507E+973"},        // an extended result far beyond it
      {-1e300L, "SN = -.10000E+301"},
      {9.9999999e45L, "SN = .10000E+47"},       // the fraction rounds up to 1
      {1e-50L, "SN = .10000E-49"},              // below the smallest 32-bit real
      {-3.25e-4000L, "SN = -.32500E-3999"},
      {std::numeric_limits<long double>::infinity(), "SN = infinity"},
      {std::numeric_limits<long double>::quiet_NaN(), "SN = not a number"},
      // Beyond 1E4932, where no power of ten of the exponent has a value.
      {LDBL_MAX, "SN = .11897E+4933"},
      {-1.0e4932L, "SN = -.10000E+4933"},
      // Below the smallest normal extended value, where the fraction of a
      // single power of ten would be lost.
      {LDBL_TRUE_MIN, "SN = .36452E-4950"},
      {2.5e-4940L, "SN = .25000E-4939"},
  };
  for (const auto& c : cases) {
    const std::string line = value_line(c.value);
    EXPECT_EQ(line.substr(0, line.find(" has")), c.shown) << static_cast<double>(c.value);
  }
}

// The lines are made for any value, none of them throws.
TEST(DesignFailureLines, AreMadeForEveryValue) {
  for (long double v : {std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
                        std::numeric_limits<long double>::quiet_NaN(), LDBL_MAX, -LDBL_MAX, LDBL_TRUE_MIN,
                        -LDBL_TRUE_MIN, LDBL_MIN, 0.0L, -0.0L}) {
    StepFailure f("SNFW18", "SN", v, "has no finite 32-bit value");
    std::string lines;
    EXPECT_NO_THROW(lines = design_failure_lines(f)) << static_cast<double>(v);
    EXPECT_EQ(lines.rfind("\r\n? Error: Design error in SNFW18\r\n  SN = ", 0), 0u) << lines;
    EXPECT_EQ(lines.find('*'), std::string::npos) << lines;  // never asterisks
  }
}

}  // namespace
}  // namespace tolvan
