#pragma once
// The engineering review on the page: the findings box of a problem, the
// cheapest among the acceptable alternatives, and the equivalent uniform
// annual cost where the alternatives' analysis periods differ.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/render/page.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// The box of a problem's findings, unacceptable first ("" when none).
std::string findings_box(const engine::Result& r);
// Whether the alternatives' analysis periods differ (among those designed).
bool periods_differ(const std::vector<Alternative>& all);
// The equivalent uniform annual cost of an alternative ($/SY a year).
float annual_cost(const Alternative& a);
// The cheapest alternative the review accepts: by the total net present
// value, or by the equivalent uniform annual cost where the analysis periods
// differ; none when no alternative is acceptable.
std::optional<std::size_t> cheapest_acceptable(const std::vector<Alternative>& all);
// How much more an alternative costs than the cheapest acceptable one, by
// the total net present value, or by the equivalent uniform annual cost
// where the analysis periods differ ($/SY, or $/SY a year); and its
// section's cost and difference (dollars, or dollars a year) when both give
// a section.
struct CostDifference {
  std::size_t index = 0, cheapest = 0;
  float value = 0;       // compared: the total, or the annual cost
  float difference = 0;  // value minus the cheapest's
  double percent = 0;    // difference / the cheapest's value x 100
  std::optional<float> section_value, section_difference;
};
// One for each designed alternative, in their order; none when no
// alternative is acceptable.
std::vector<CostDifference> cost_differences(const std::vector<Alternative>& all);
// Where the periods differ: the warning and each alternative's annual cost
// ("" otherwise).
std::string annual_cost_note(const std::vector<Alternative>& all, Units units = Units::Customary);
// The style of the box and the note.
extern const char* const kReviewStyle;

}  // namespace tolvan::app
