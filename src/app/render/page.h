#pragma once
// The pictures of solved problems and the one HTML page that holds them:
// the cross-section, the serviceability over time, the costs over time and
// TOLVAN1A's report, and with several problems a comparison first.
#include <string>
#include <vector>

#include "app/core/columns.h"
#include "app/core/road_section.h"
#include "app/core/si_units.h"
#include "app/core/traffic_counts.h"
#include "app/operations/axle_traffic.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// One problem with everything the pictures need.
struct Alternative {
  std::string source;   // the file it came from, as given
  std::string note;     // how it was read, when not as it stands
  engine::Problem problem;
  engine::Result result;                   // with the texts
  engine::ServiceabilityHistory history;
  engine::CashFlows flows;
  std::string label;  // its name in tables, headings and charts (input_labels); empty: the file name
  std::optional<TrafficCount> count;  // the traffic count its ESAL0 was worked out from, when it came from one
  std::string sha256 = {};             // of the input file's bytes ("" when it came from no file)
  std::optional<RoadSection> section = {};  // the section of road it is for, when the problem gives one
  std::optional<AxleLoads> axles = {};  // the axle traffic its ESAL0 settled on, when it came from axle loads
};

// The alternative's name in tables, headings and charts: its label, or the
// file name when it has none.
std::string label_of(const Alternative& a);

Alternative evaluate(std::string source, engine::Problem problem, std::string note = {});

// The pictures, each a whole <svg> element ("" when the problem has no such
// picture: a failed problem, or an analysis-only one without a structure).
// `height` 0: in proportion to the width.
std::string serviceability_svg(const Alternative& a, int width = 720, int height = 0);
// The points of a stage the serviceability chart draws: the first, the last
// and enough between that no straight segment departs from the design or
// the expected curve by 0.004 PSI or more at any point of the history.
std::vector<engine::ServiceabilityPoint> drawn_points(const engine::StageServiceability& st);
// The costs and the comparison in `units`: each amount the customary one
// converted ($/SY to $/m²).
std::string costs_svg(const Alternative& a, int width = 720, Units units = Units::Customary);
// Its two charts, undiscounted and at present worth, each `height` high (0:
// in proportion to the width); none without a structure.
std::vector<std::string> costs_charts(const Alternative& a, int width, Units units = Units::Customary, int height = 0);
std::string comparison_svg(const std::vector<Alternative>& all, Units units = Units::Customary);

// What a picture shows, in words: a sentence and, for some, a list (one
// item a stage). The page sets it under the picture; `tolvan draw` puts it
// in the SVG file with the problem's name, so that the file reads alone.
struct Caption {
  std::string text;
  std::vector<std::string> items;
};
Caption cross_section_caption();
Caption serviceability_caption(const Alternative& a);
Caption costs_caption();
// The picture with its caption under it, headed by the problem's number,
// title and file: one SVG that reads alone.
std::string captioned(const Alternative& a, const std::string& svg, const Caption& c);

// TOLVAN1A's report as plain text for a page: CR LF as LF, each form feed a
// page-break line, every other control character left out.
std::string report_text(const std::string& report);

// The tables of a solved problem's results: every thickness as designed and
// rounded up to `step` (marked as a suggestion), the structural numbers, the
// overlays' years and lives and the allowable traffic; and the table of the
// ten costs. Each "" without a structure. In SI each thickness and cost is
// the customary one converted, and `step` is in millimetres; of a problem
// typed in SI (`typed`), a thickness its columns hold exactly is shown as
// typed. A thickness to build is rounded up within the last digit of the
// columns that would hold it (a 150 mm given in SI, 150.0124 mm, builds as
// 150 mm).
std::string results_tables(const engine::Result& r, double step, Units units = Units::Customary,
                           Units typed = Units::Customary);
std::string costs_table(const engine::Result& r, Units units = Units::Customary);
// The thicknesses alone, and the lives and allowable traffic alone (which
// results_tables holds both of).
std::string thickness_table(const engine::Result& r, double step, Units units = Units::Customary,
                            Units typed = Units::Customary);
std::string performance_table(const engine::Result& r);
// Every input of the problem, grouped as the input form groups the records,
// each value as its columns hold it in `units`.
std::string inputs_sheet(const Alternative& a, Units units = Units::Customary);

// The step the thicknesses to build are rounded up to unless another is
// asked for: 0.5 in., or 10 mm in SI.
inline double default_step(Units units) { return units == Units::SI ? 10.0 : 0.5; }

struct PageOptions {
  double step = 0.5;   // in. (mm in SI): the thicknesses to build are rounded up to it
  std::string date;    // shown in the page's header when not empty ("2026-12-25")
  Units units = Units::Customary;  // of the inputs, the pictures and the results
  bool appendix = false;  // TOLVAN1A's report of each problem printed after its page
};

// The whole page, self-contained: inline CSS and SVG, no script, nothing
// fetched. Printed (A4 or Letter, portrait), each problem takes one page
// (every input, the results, the pictures and a signature block) and the
// comparison one more; the running header and footer stand in the page's
// margins and name the program, the input and its SHA-256 and the units.
std::string page_html(const std::vector<Alternative>& all, const PageOptions& options = {});

}  // namespace tolvan::app
