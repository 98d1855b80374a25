// The one number formatter: a 32-bit value in the fewest digits that read
// back to it in every file (CSV, JSON, TOML, SVG, HTML), never "-0"; JSON
// laid out as nlohmann::json lays it out, with those digits.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/json_text.h"
#include "app/core/number.h"

namespace tolvan::app {
namespace {

float float_of(const std::string& s) {
  float f = 0;
  std::from_chars(s.data(), s.data() + s.size(), f);
  return f;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Numbers, NoNegativeZeroAnywhere) {
  EXPECT_EQ(number(-0.0f), "0");
  EXPECT_EQ(number_cell(-0.0f), "0");
  EXPECT_EQ(number_text(-0.0), "0");
  EXPECT_FALSE(std::signbit(number_value(-0.0f)));
  EXPECT_EQ(json_text(nlohmann::json(-0.0)), "0.0");
  EXPECT_EQ(json_text(nlohmann::json(number_value(-0.0f))), "0.0");
  EXPECT_EQ(fixed_text(-0.001, 2), "0.00");
  EXPECT_EQ(fixed_text(-0.004, 0), "0");
  EXPECT_EQ(fixed_text(-1.5, 1), "-1.5");
}

// A 32-bit result as JSON writes it: the digits of its 32-bit text, where
// nlohmann::json's own dump writes more (35.147315999999996).
TEST(Numbers, JsonWritesA32BitValueInItsFewestDigits) {
  const struct {
    float value;
    const char* json;
  } cases[] = {
      {35.147316f, "35.147316"}, {-0.7174373f, "-0.7174373"}, {0.1f, "0.1"},      {5000000.0f, "5000000.0"},
      {1e16f, "1e+16"},          {1.5e-5f, "1.5e-05"},        {0.0001f, "0.0001"}, {123456789.0f, "123456792.0"},
      {3e38f, "3e+38"},          {-2.5f, "-2.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_text(nlohmann::json(number_value(c.value))), c.json) << c.json;
  EXPECT_EQ(json_text(nlohmann::json(NAN)), "null");
  EXPECT_EQ(json_text(nlohmann::json(INFINITY)), "null");

  // Random 32-bit patterns: each reads back to itself from the JSON text,
  // in no more characters than number() takes and never more than the dump.
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    std::uint32_t bits = rng();
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f)) continue;
    const nlohmann::json j = number_value(f);
    const std::string t = json_text(j);
    ASSERT_TRUE(same_bits(float_of(t), f == 0 ? 0.0f : f)) << t;
    ASSERT_LE(t.size(), j.dump().size()) << t;
    ASSERT_EQ(nlohmann::json::parse(t).get<double>(), j.get<double>()) << t;
  }
}

// Everything but the numbers as nlohmann::json's dump writes it: the same
// layout at any indent, texts escaped alike (bytes that are not UTF-8 as
// U+FFFD).
TEST(Numbers, JsonIsLaidOutAsTheLibraryLaysItOut) {
  const nlohmann::json j = {{"a", {1, 2, nlohmann::json::array(), nlohmann::json::object()}},
                            {"text", "tab\there \"quoted\" \x01 caf\xc3\xa9 bad \xff"},
                            {"nested", {{"x", nullptr}, {"y", true}, {"z", -12}, {"u", 18446744073709551615ull}}},
                            {"empty", nlohmann::json::object()},
                            {"half", 0.5}};
  for (int indent : {-1, 0, 2, 4})
    EXPECT_EQ(json_text(j, indent), j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace)) << indent;
}

TEST(Numbers, CellsAndFixedTexts) {
  EXPECT_EQ(number_cell(100000.0f), "100000");
  EXPECT_EQ(number(100000.0f), "1e+05");
  EXPECT_EQ(number_cell(35.147316f), "35.147316");
  EXPECT_EQ(number_cell(1e-5f), "1e-05");
  EXPECT_EQ(fixed_text(14.755, 2), "14.76");
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(trim_end("  a b \t  "), "  a b \t");
}

}  // namespace
}  // namespace tolvan::app
