// What the columns hold of a value: the step of their last digit, a
// thickness to build rounded up within it, and a value typed in SI shown as
// typed. The stored values below are what five columns hold of the SI
// values (150 mm is 5.90551 in., written "5.906"), worked out by hand.
#include <gtest/gtest.h>

#include "app/core/columns.h"

namespace tolvan::testing {
namespace {

using app::Units;

const engine::NamedInput& input(const char* name) { return *engine::find_input(name); }

TEST(Columns, TheStepOfTheLastDigitTheyHoldAtTheValuesSize) {
  const struct {
    const char* input;
    double value;
    double step;
  } cases[] = {
      {"THSPEC(1)", 5.906, 0.001},  {"THSPEC(1)", 6, 0.001},        // "6" in five columns holds 6.000
      {"THSPEC(1)", 12.35, 0.01},   {"THSPEC(1)", 0.5, 0.0001},     // ".5000"
      {"THSPEC(1)", -0.5, 0.001},   {"THSPEC(1)", 1234.5, 1},       // "1235": no room for a point
      {"THSPEC(1)", 12345, 1},      {"RMOD(1)", 104999, 1000},       // "105E3"
      {"RMOD(1)", 0.000123, 1e-5},  {"ESAL0", 123456789, 1000},      // "12E-5", "123457E3"
      {"NLANES", 2, 1},             {"THSPEC(1)", 1e300, 0},         // a whole number; does not fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.value));
    EXPECT_NEAR(app::column_step(input(c.input), c.value), c.step, c.step * 1e-9);
  }
}

TEST(Columns, AThicknessToBuildIsRoundedUpWithinTheLastDigitOfItsColumns) {
  const struct {
    float inches;  // as the results hold it
    double step;
    Units units;
    float built;
    const char* what;
  } cases[] = {
      {5.906f, 10, Units::SI, 150, "150 mm given in SI: 150.0124 mm"},
      {1.969f, 10, Units::SI, 50, "a 50 mm minimum overlay: 50.0126 mm"},
      {4.331f, 10, Units::SI, 110, "110 mm: 110.0074 mm"},
      {5.907f, 10, Units::SI, 160, "150.0378 mm: over by more than 0.001 in."},
      {5.9f, 10, Units::SI, 150, "149.86 mm"},
      {6.00028f, 0.5, Units::Customary, 6.0f, "a designed 6.00028 in."},
      {6.0011f, 0.5, Units::Customary, 6.5f, "over by more than the last digit"},
      {7.47f, 0.5, Units::Customary, 7.5f, "up"},
      {12.004f, 0.5, Units::Customary, 12.0f, "0.01 in. above 10 in."},
      {12.02f, 0.5, Units::Customary, 12.5f, "over by more than 0.01 in."},
      {0, 10, Units::SI, 0, "nothing"},
      {-2, 0.5, Units::Customary, -2, "a negative thickness as it is"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(app::to_build(c.inches, c.step, c.units), c.built);
  }
  // Without a tolerance, as a thickness rounds up to a step anywhere.
  EXPECT_FLOAT_EQ(app::rounded_up(150.0124f, 10), 160);
  EXPECT_FLOAT_EQ(app::rounded_up(150.0124f, 10, 0.0254), 150);
  EXPECT_FLOAT_EQ(app::rounded_up(7.0000005f, 0.5), 7);
  EXPECT_FLOAT_EQ(app::rounded_up(7.5f, 0.5, 0.001), 7.5f);
  EXPECT_FLOAT_EQ(app::rounded_up(3.0f, 0), 3);
}

TEST(Columns, AValueTypedInSiIsShownAsTypedWhereItsColumnsHoldIt) {
  const auto& th = app::thickness_columns();
  const auto& lanew = input("LANEW");
  const auto& rmod = input("RMOD(1)");
  const struct {
    float customary;
    const char* unit;
    const engine::NamedInput* columns;
    Units typed;
    const char* cell;
  } cases[] = {
      {5.906f, "in.", &th, Units::SI, "150"},          // not 150.0124
      {1.969f, "in.", &th, Units::SI, "50"},
      {5.915f, "in.", &th, Units::SI, "150.24"},       // 150.2 comes back as 5.913
      {11.98f, "ft", &lanew, Units::SI, "3.65"},       // not 3.651504
      {105000, "psi", &rmod, Units::SI, "724"},        // 105E3: not 723.951
      {5.906f, "in.", &th, Units::Customary, "150.0124"},  // typed in inches: converted in full
      {6.443712f, "in.", &th, Units::SI, "163.67029"},     // designed: the columns do not hold it
      {5.906f, "in.", nullptr, Units::SI, "150.0124"},     // a figure worked out
      {0, "in.", &th, Units::SI, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(app::cell_in(c.customary, c.unit, Units::SI, c.columns, c.typed), c.cell);
    // Every text shown comes back to the stored value through the columns.
    if (c.columns && c.typed == Units::SI && c.customary != 0) {
      const double back = static_cast<double>(app::from_si(std::stold(c.cell), c.unit));
      const auto text = engine::field_text(*c.columns, back);
      ASSERT_TRUE(text);
      if (app::typed_text(c.customary, c.unit, Units::SI, c.columns, c.typed))
        EXPECT_EQ(std::stof(*text), c.customary) << *text;
    }
  }
  // In customary units a figure is the value as it is.
  EXPECT_EQ(app::cell_in(5.906f, "in.", Units::Customary, &th, Units::SI), "5.906");
  EXPECT_FALSE(app::typed_text(5.906f, "in.", Units::Customary, &th, Units::SI));
}

}  // namespace
}  // namespace tolvan::testing
