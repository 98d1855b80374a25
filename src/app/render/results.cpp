// The results of one problem on its page: every thickness as designed and
// rounded up to a building step (a suggestion), the structural numbers, the
// overlays' years and lives, the allowable traffic and the ten costs.
#include <cmath>
#include <string>

#include "app/render/page.h"
#include "app/render/page_parts.h"
#include "app/render/section.h"
#include "app/core/columns.h"
#include "app/core/si_results.h"

namespace tolvan::app {

using namespace page_parts;

namespace {

// The text goes into the markup unescaped, so it must already be HTML-safe; the callers here pass
// formatted numbers or a dash.
std::string cell(const std::string& v) { return "<td class=\"num\">" + v + "</td>"; }

// Shows traffic with four significant digits below 10,000 and as a whole number from there up,
// where %.4g would switch to exponent form: 123.456 gives 123.5, while 1234567 is written out in
// full. A value that is not finite becomes a dash.
std::string esal_text(float v) {
  if (!std::isfinite(v)) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%.4g", static_cast<double>(v));
  return v >= 1e4f ? fixed_text(v, 0) : std::string(b);
}

// The input of thickness_row for one band. The callers fill it by position in braces, so a change
// in the order of the fields changes what each call means. `given` marks a thickness that was
// specified and is therefore not rounded, `sn` is text because a rigid band has a dash there, and
// `note` becomes the tooltip of the row's heading.
struct ThicknessRow {
  std::string what, material;
  float designed = 0;
  bool given = false;
  std::string sn, note;
};

// A thickness in the page's units: in SI to a tenth of a millimetre; of a
// problem typed in SI, one the thickness columns hold exactly as typed, to a
// tenth at least (150.0 for 5.906 in., not 150.0124).
std::string thickness_text(float inches, Units units, Units typed) {
  if (units == Units::Customary) return fixed_text(inches, 2);
  // A whole number comes back without a point, so ".0" is added: 150 reads 150.0, like the
  // one-decimal figures beside it. Without a typed form the plain conversion below is used.
  if (const auto t = typed_text(inches, "in.", units, &thickness_columns(), typed))
    return t->find('.') == std::string::npos ? *t + ".0" : *t;
  return fixed_text(static_cast<float>(figure_in(inches, "in.", units).value), 1);
}

// The step is in the page's units, inches or millimetres. The texts of the band are escaped here,
// so callers pass them raw.
std::string thickness_row(const ThicknessRow& t, double step, Units units, Units typed) {
  const bool show = t.designed > 0;
  // In SI the customary thickness converted, rounded up to a step of
  // millimetres within the step of the columns that would hold it.
  const int decimals = units == Units::SI ? 1 : 2;
  const std::string designed = thickness_text(t.designed, units, typed);
  // A band without thickness has nothing to build and gets a dash. A given thickness repeats the
  // designed text unrounded, since the next line marks it as given; the others are rounded up to
  // the step.
  std::string built = !show ? std::string("-") : t.given ? designed : fixed_text(to_build(t.designed, step, units), decimals);
  if (t.given && show) built += " (given)";
  return "<tr><th scope=\"row\"" + (t.note.empty() ? std::string() : " title=\"" + html(t.note) + "\"") + ">" +
         html(t.what) + "</th><td class=\"material\">" + html(t.material) + "</td>" + cell(designed) +
         "<td class=\"num suggestion\">" + built + "</td>" + cell(t.sn) + "</tr>";
}

// Lists the bands from the surface down: overlays, then the slab and subbase of a rigid pavement
// or the layers of a flexible one.
std::string thickness_rows(const engine::Result& r, double step, Units units, Units typed) {
  std::string rows;
  // The last overlay placed lies on top, so the list runs backwards. The test happens before the
  // decrement, so the body sees size - 1 down to 0 and an empty list is skipped without the
  // unsigned index wrapping.
  for (std::size_t k = r.overlays.size(); k-- > 0;) {
    const auto& o = r.overlays[k];
    const bool rigid = o.kind == engine::OverlayKind::Rigid;
    rows += thickness_row({(k == 0 ? "first overlay: " : "second overlay: ") + trim(o.type),
                           std::string(material_name(rigid ? Material::ConcreteOverlay : Material::AsphaltOverlay)),
                           o.thickness, false, rigid ? std::string("-") : fixed_text(o.structural_number, 2),
                           "placed in year " + number_cell(static_cast<float>(o.year_placed)) + ", life " + fixed_text(o.life, 1) +
                               " years, allowable ESAL " + esal_text(o.allowable_esal)},
                          step, units, typed);
  }
  if (r.shape.pavement == engine::Pavement::Rigid) {
    rows += thickness_row({"slab: " + trim(r.slab_type), std::string(material_name(Material::Concrete)),
                           r.slab_thickness, false, "-", ""},
                          step, units, typed);
    rows += thickness_row({"subbase: " + trim(r.subbase_type), "", r.subbase_thickness, false, "-", ""}, step, units,
                          typed);
    // A rigid pavement ends here because its bands have no structural number to sum, so it gets no
    // total row.
    return rows;
  }
  // Sums the layers of the initial pavement; the overlays' structural numbers appear in their own
  // rows but are not added.
  float total = 0;
  for (std::size_t k = 0; k < r.layers.size(); ++k) {
    const auto& l = r.layers[k];
    total += l.structural_number;
    rows += thickness_row({"layer " + std::to_string(k + 1) + ": " + trim(l.description),
                           std::string(material_name(material_of(l.description, l.modulus))), l.thickness,
                           l.specified > 0, fixed_text(l.structural_number, 2),
                           "SN required down to it " + fixed_text(l.sn_required, 2)},
                          step, units, typed);
  }
  // The heading spans three columns and an empty cell fills the fourth, which puts the sum under
  // SN. A new column in the table needs this row changed too.
  rows += "<tr class=\"total\"><th scope=\"row\" colspan=\"3\">structural number of the initial pavement</th>"
          "<td class=\"material\"></td>" +
          cell(fixed_text(total, 2)) + "</tr>";
  return rows;
}

// Values, labels and names are parallel arrays matched by index, and the last entry is styled as
// the total. The unit price of 1 $/SY is converted once and used as a factor for each cost, so the
// costs are scaled before they are rounded to cents.
std::string costs_rows(const engine::Costs& c, Units units) {
  const double money = figure_in(1, "$/SY", units).value;
  const auto values = c.as_array();
  const auto& labels = engine::Costs::labels();
  const auto& names = engine::Costs::names();
  std::string rows;
  for (std::size_t i = 0; i < values.size(); ++i)
    rows += std::string("<tr") + (i + 1 == values.size() ? " class=\"total\"" : "") + "><th scope=\"row\">" +
            html(labels[i]) + "</th>" + cell(fixed_text(values[i] * money, 2)) + "<td class=\"name\">" + html(names[i]) +
            "</td></tr>";
  return rows;
}

}  // namespace

// Leaves out the costs, which costs_table gives separately. Both parts are empty for a result
// without a structure, and so is the whole.
std::string results_tables(const engine::Result& r, double step, Units units, Units typed) {
  return thickness_table(r, step, units, typed) + performance_table(r);
}

// The step must be in the same units as the page, because it rounds the thicknesses and is also
// printed in the footnote with the page's unit.
std::string thickness_table(const engine::Result& r, double step, Units units, Units typed) {
  if (!has_structure(r)) return {};
  const std::string unit(unit_in("in.", units));
  std::string s = "<div class=\"results\">";
  s += "<table class=\"thicknesses\"><caption>Thicknesses (" + unit + ")</caption><thead><tr><th>band</th><th class=\"material\">material</th>"
       "<th>designed</th><th>to build*</th><th>SN</th></tr></thead><tbody>" +
       thickness_rows(r, step, units, typed) + "</tbody></table>";
  s += "<p class=\"footnote\">* A suggestion: the designed thickness rounded up to " + number(static_cast<float>(step)) +
       " " + unit + " (one over a step by no more than the last digit its columns hold is that step); the costs "
       "and lives are those of the designed thickness.</p>";
  return s + "</div>";
}

// The initial pavement is stage one, placed in year 0, and the overlays follow in order of
// placing, the reverse of their order in thickness_rows. Takes no units because years and ESAL
// read the same in both systems.
std::string performance_table(const engine::Result& r) {
  if (!has_structure(r)) return {};
  // A row a stage: the year it is placed, its life, the traffic it carries.
  std::string s = "<table class=\"performance\"><caption>Lives and allowable traffic</caption><thead><tr><th>stage</th>"
                  "<th>placed in year</th><th>life (years)</th><th>allowable traffic (18-kip ESAL)</th></tr></thead><tbody>";
  s += "<tr><th scope=\"row\">initial pavement</th>" + cell("0") + cell(number(r.initial_life)) +
       cell(esal_text(r.allowable_esal)) + "</tr>";
  for (std::size_t k = 0; k < r.overlays.size(); ++k) {
    const auto& o = r.overlays[k];
    s += "<tr><th scope=\"row\">" + std::string(k == 0 ? "first" : "second") + " overlay</th>" +
         cell(number_cell(static_cast<float>(o.year_placed))) + cell(fixed_text(o.life, 1)) + cell(esal_text(o.allowable_esal)) + "</tr>";
  }
  return s + "</tbody></table>";
}

// The caption's unit and the factor in costs_rows both come from `units`, so the heading and the
// figures stay in step.
std::string costs_table(const engine::Result& r, Units units) {
  if (!has_structure(r)) return {};
  return "<table class=\"costs\"><caption>Life-cycle costs, present worth (" + std::string(unit_in("$/SY", units)) +
         ")</caption><tbody>" + costs_rows(r.costs, units) + "</tbody></table>";
}

}  // namespace tolvan::app
