#pragma once
// Results in SI units: the results table and JSON of a run with each
// figure that has a unit converted from the customary result (never a
// separate design), and the unit labels that go with them. A figure with no
// SI form (years, ESAL) stays as it is.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/si_units.h"

namespace tolvan::app {

// A customary figure in the units asked for, with its unit label: what a
// chart or a page shows ("mm", "$/m²").
struct Figure {
  double value;
  std::string unit;
};
Figure figure_in(double customary, std::string_view unit, Units units);
// A customary figure as a page or picture writes it in SI, with its unit:
// millimetres to a tenth ("189.7 mm"), money to the cent ("14.76 $/m²"),
// anything else to four digits, thousands grouped ("2,413 MPa", "4.482 MPa").
// In a problem typed in SI (`typed`), a thickness the thickness columns hold
// exactly is written as typed, to a tenth at least ("150.0 mm", "150.24
// mm"), not as 150.0124 converted.
std::string si_text(double customary, std::string_view unit, Units typed = Units::Customary);

// The unit of a header or an axis label "layer1 thickness (in.)": "in.";
// empty when it has none.
std::string_view unit_of_header(std::string_view h);

// A label with its unit, "total net present value ($/SY)", in the units
// asked for, and the factor that takes its customary figures there (every
// conversion is a factor: a spread scales with it too).
struct Scale {
  std::string label;
  double factor;
};
Scale scale_in(const std::string& customary_label, Units units);
// Customary figures converted by a scale's factor.
std::vector<double> scaled(std::vector<double> xs, double factor);

// The header of a results table with each unit "(in.)", "($/SY)" in the
// units asked for.
std::vector<std::string> header_in(const std::vector<std::string>& header, Units units);
// The cells of a row under the customary `header`, each figure of a column
// with a unit converted (a 32-bit value in its shortest text); of a problem
// typed in SI (`typed`), a value of an input the header names, or a
// thickness, that its columns hold exactly as typed (cell_in).
std::vector<std::string> cells_in(const std::vector<std::string>& header, std::vector<std::string> cells, Units units,
                                  Units typed = Units::Customary);
// A problem's JSON object with its figures converted and their keys named
// for the SI unit: thickness_in to thickness_mm, effective_k_pci to
// effective_k_mpa_per_m, roadbed_modulus_psi to roadbed_modulus_mpa,
// costs_per_sy to costs_per_m2. Thicknesses of a problem typed in SI as
// cells_in writes them.
nlohmann::json json_in(const nlohmann::json& row, Units units, Units typed = Units::Customary);

}  // namespace tolvan::app
