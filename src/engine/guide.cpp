// The design guide's tables the review and the readable format share: the
// reliability of a class of road, the usual standard deviations, the least
// terminal serviceability, the drainage coefficients by quality and time near
// saturation, the CBR correlation of the roadbed modulus and the layer
// coefficient of a granular layer from its modulus.
#include <cmath>
#include <string_view>

#include "design/record.h"
#include "tolvan/engine.h"

namespace tolvan::engine {

namespace {

constexpr std::string_view kClassNames[] = {"interstate", "principal arterial", "collector", "local"};
constexpr std::string_view kSettingNames[] = {"urban", "rural"};
constexpr std::string_view kQualityNames[] = {"excellent", "good", "fair", "poor", "very poor"};

// Reliability, percent: {urban, rural} for each class.
constexpr GuideRange kReliability[4][2] = {
    {{85.0f, 99.9f}, {80.0f, 99.9f}},
    {{80.0f, 99.0f}, {75.0f, 95.0f}},
    {{80.0f, 95.0f}, {75.0f, 95.0f}},
    {{50.0f, 80.0f}, {50.0f, 80.0f}},
};

// The drainage coefficient of each quality in each band, as the table
// writes it (the wetter end low); the last band is one value.
constexpr GuideRange kFlexibleDrainage[5][4] = {
    {{1.35f, 1.40f}, {1.30f, 1.35f}, {1.20f, 1.30f}, {1.20f, 1.20f}},
    {{1.25f, 1.35f}, {1.15f, 1.25f}, {1.00f, 1.15f}, {1.00f, 1.00f}},
    {{1.15f, 1.25f}, {1.05f, 1.15f}, {0.80f, 1.00f}, {0.80f, 0.80f}},
    {{1.05f, 1.15f}, {0.80f, 1.05f}, {0.60f, 0.80f}, {0.60f, 0.60f}},
    {{0.95f, 1.05f}, {0.75f, 0.95f}, {0.40f, 0.75f}, {0.40f, 0.40f}},
};
constexpr GuideRange kRigidDrainage[5][4] = {
    {{1.20f, 1.25f}, {1.15f, 1.20f}, {1.10f, 1.15f}, {1.10f, 1.10f}},
    {{1.15f, 1.20f}, {1.10f, 1.15f}, {1.00f, 1.10f}, {1.00f, 1.00f}},
    {{1.10f, 1.15f}, {1.00f, 1.10f}, {0.90f, 1.00f}, {0.90f, 0.90f}},
    {{1.00f, 1.10f}, {0.90f, 1.00f}, {0.80f, 0.90f}, {0.80f, 0.80f}},
    {{0.90f, 1.00f}, {0.80f, 0.90f}, {0.70f, 0.80f}, {0.70f, 0.70f}},
};

template <class E, std::size_t N>
std::optional<E> named(const std::string_view (&names)[N], std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

std::string_view name_of(RoadClass c) { return kClassNames[static_cast<int>(c)]; }
std::string_view name_of(Setting s) { return kSettingNames[static_cast<int>(s)]; }
std::string_view name_of(DrainageQuality q) { return kQualityNames[static_cast<int>(q)]; }
std::optional<RoadClass> road_class_named(std::string_view name) { return named<RoadClass>(kClassNames, name); }
std::optional<Setting> setting_named(std::string_view name) { return named<Setting>(kSettingNames, name); }
std::optional<DrainageQuality> drainage_quality_named(std::string_view name) {
  return named<DrainageQuality>(kQualityNames, name);
}

GuideRange reliability_range(RoadClass c, std::optional<Setting> s) {
  const GuideRange(&r)[2] = kReliability[static_cast<int>(c)];
  if (s) return r[static_cast<int>(*s)];
  return {r[0].low < r[1].low ? r[0].low : r[1].low, r[0].high > r[1].high ? r[0].high : r[1].high};
}

GuideRange deviation_range(bool rigid) { return rigid ? GuideRange{0.30f, 0.40f} : GuideRange{0.40f, 0.50f}; }

float least_terminal_serviceability(RoadClass c) {
  return c == RoadClass::Interstate || c == RoadClass::PrincipalArterial ? 2.5f : 2.0f;
}

int saturation_band(float percent) {
  if (percent < 1) return 0;
  if (percent < 5) return 1;
  if (percent <= 25) return 2;
  return 3;
}

GuideRange drainage_range(DrainageQuality q, std::optional<int> band, bool rigid) {
  const GuideRange(&row)[4] = (rigid ? kRigidDrainage : kFlexibleDrainage)[static_cast<int>(q)];
  if (band) return row[*band];
  return {row[3].low, row[0].high};
}

float drainage_coefficient(DrainageQuality q, float percent, bool rigid) {
  const GuideRange r = drainage_range(q, saturation_band(percent), rigid);
  return static_cast<real>((ext{r.low} + r.high) / 2);
}

float modulus_of_cbr(float cbr) { return static_cast<real>(ext{1500.0f} * cbr); }

float granular_coefficient(bool base, float modulus) {
  const ext lg = std::log10(ext{modulus});
  return base ? static_cast<real>(ext{0.249f} * lg - 0.977f) : static_cast<real>(ext{0.227f} * lg - 0.839f);
}

bool Context::empty() const {
  if (road_class || setting || slab_drainage || overlay_drainage || !cbr.empty() || si) return false;
  for (const auto& d : layer_drainage)
    if (d) return false;
  return true;
}

}  // namespace tolvan::engine
