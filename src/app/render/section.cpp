// The cross-section drawing: bands to scale on a depth ruler, filled by
// material, labels to the right joined to their bands by leader lines when a
// band is too thin to hold its label beside it, and a legend of the
// materials under the roadbed.
#include "app/render/section.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/render/chart.h"
#include "app/render/chart_parts.h"
#include "app/core/si_results.h"
#include "app/core/table.h"

namespace tolvan::app {

namespace {

// One drawn rectangle with its label. The add_ functions fill everything but flag, which
// flag_bands sets afterwards by matching quantity against the findings, so a band whose quantity
// is spelled differently from the engine's is never flagged.
struct Band {
  std::string kind;       // layer, subbase, slab, overlay
  Material material = Material::Granular;
  float thickness = 0;    // in.
  std::string title;      // first label line
  std::string detail;     // second label line
  std::string detail2;    // a third line, or empty
  std::string quantity;   // the thickness's name in the findings: TH(2), THPCC, THFOV1
  std::string flag;       // the finding that makes it unbuildable, or empty
};

// How a material is painted. A pattern named here needs a pattern of the same name in defs, or the
// texture has nothing to refer to.
struct MaterialLook {
  const char* key;        // data-material
  const char* name;       // legend text
  const char* fill;
  const char* pattern;    // fill pattern id (without the prefix), or ""
};

// In the order of Material. Lightness steps keep them apart in grey; hues
// from the blue-orange-purple side keep them apart for red-green readers.
constexpr MaterialLook kLooks[] = {
    {"asphalt", "bound asphalt", "#3d3d3d", ""},
    {"treated", "treated base", "#b07aa1", "treated"},
    {"granular", "granular (unbound aggregate)", "#dcc48e", "granular"},
    {"soil", "soil", "#9c7a4f", "soil"},
    {"concrete", "portland cement concrete", "#d9d9d9", "concrete"},
    {"asphalt-overlay", "asphalt overlay", "#1f4e79", "lifts"},
    {"concrete-overlay", "concrete overlay", "#a9c4de", "concrete"},
};

// The enum value is the index, so a material added to or moved in Material needs the same change
// in kLooks.
const MaterialLook& look(Material m) { return kLooks[static_cast<int>(m)]; }

// Thousands grouped: 30,000.
std::string grouped(double v) {
  std::string s = fixed_text(std::round(v), 0);
  const bool neg = !s.empty() && s[0] == '-';
  std::string digits = neg ? s.substr(1) : s;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (neg ? "-" : "") + out;
}

using chart::parts::px;

std::string ordinal(std::size_t k) { return k == 0 ? "first" : k == 1 ? "second" : "third"; }

// The material a description names, when it names one.
std::optional<Material> named_material(std::string_view description) {
  // The text is upper-cased once, so the words below match whatever the case of the input. They
  // match anywhere in the text, and the first group that matches wins, which makes the order of
  // the tests part of the result.
  std::string d;
  for (char c : description) d += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&](std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (d.find(w) != std::string::npos) return true;
    return false;
  };
  // Treated before asphalt: an asphalt-treated base is a treated base.
  if (has({"TREAT", "STABIL", "CEMENT", "CTB", "LIME", "FLY ASH", "SOIL CEM"})) return Material::Treated;
  // The second condition catches a description that starts with AC without a space after it: "AC"
  // and "AC-20" are asphalt, while a longer word such as "ACCESS" is not, as a letter follows.
  if (has({"ASPH", "BITUM", "BIT ", "BIT.", "HMA", "AC ", "A.C.", "BINDER", "WEARING", "MACADAM"}) || 
      (d.rfind("AC", 0) == 0 && (d.size() == 2 || !std::isalpha(static_cast<unsigned char>(d[2])))))
    return Material::Asphalt;
  // Tested after asphalt, so that "ASPHALT CONCRETE" has already been taken as asphalt.
  if (has({"CONCRETE", "PCC"})) return Material::Concrete;
  // Soil goes before granular because the granular words include the broad "BASE": "SAND BASE" is
  // read as soil, and would turn granular if the two lines were swapped.
  if (has({"SOIL", "SAND", "SELECT", "FILL", "SUBGR", "BORROW", "CLAY", "SILT"})) return Material::Soil;
  if (has({"GRAN", "STONE", "AGG", "GRAVEL", "CRUSH", "ROCK", "BASE", "SUBBAS", "SUB-BAS"})) return Material::Granular;
  return std::nullopt;
}

// The height a band below zero is drawn at: not to scale, but seen.
constexpr double kNegativeHeight = 12;

// Marks the bands the engineering review finds below zero or below the
// buildable minimum: hatched in red, their value and the finding in the label.
void flag_bands(std::vector<Band>& bands, const engine::Result& r) {
  for (Band& b : bands) {
    for (const engine::Finding& f : r.findings) {
      if (f.quantity != b.quantity) continue;
      if (f.code == engine::FindingCode::ThicknessNegative) b.flag = "below zero: cannot be built";
      else if (f.code == engine::FindingCode::ThicknessBelowMinimum) b.flag = "thinner than buildable";
      else continue;
      // On a line of its own under the band's label, so that it is not cut off at the drawing's edge.
      b.detail2 = b.detail2.empty() ? b.flag : b.detail2 + "; " + b.flag;
    }
  }
}

// The red hatching over a flagged band.
std::string flagged_band(const Band& b, const std::string& ids, double x, double y, double w, double h) {
  // An unflagged band adds nothing. The caller draws this straight after the band's own rectangle
  // with the same coordinates, so the hatching lies on top, and it carries its own title because
  // it covers the one beneath.
  if (b.flag.empty()) return "";
  return "<rect class=\"band-flagged\" data-flag=\"" + chart::escape(b.flag) + "\" x=\"" + px(x) + "\" y=\"" + px(y) +
         "\" width=\"" + px(w) + "\" height=\"" + px(h) + "\" fill=\"url(#" + ids +
         "hatch)\" stroke=\"#c00000\" stroke-width=\"2\"><title>" + chart::escape(b.title + " \u2014 " + b.flag) +
         "</title></rect>";
}

// Zero is how slab_inputs reports a value not given, so it is shown as a dash and not as a real
// figure.
std::string input_text(float v) { return v > 0 ? number(v) : std::string("-"); }

// The figures of the labels in the units asked for: the customary figure
// as it stands, or that figure converted to SI.
struct Shown {
  Units units = Units::Customary;
  Units typed = Units::Customary;  // a thickness of a problem typed in SI as typed
  bool si() const { return units == Units::SI; }
  std::string thickness(float in) const { return si() ? si_text(in, "in.", typed) : fixed_text(in, 2) + " in."; }
  std::string modulus(float psi) const { return si() ? si_text(psi, "psi") : grouped(psi) + " psi"; }
  std::string strength(float psi) const {
    return si() ? (psi > 0 ? si_text(psi, "psi") : "- MPa") : input_text(psi) + " psi";
  }
};

void add_overlays(std::vector<Band>& bands, const engine::Result& r, const SlabInputs& in, const Shown& u) {
  for (std::size_t k = r.overlays.size(); k-- > 0;) {
    const auto& o = r.overlays[k];
    const bool rigid = o.kind == engine::OverlayKind::Rigid;
    Band b;
    b.kind = "overlay";
    b.material = rigid ? Material::ConcreteOverlay : Material::AsphaltOverlay;
    b.thickness = o.thickness;
    b.title = ordinal(k) + " overlay (" + (rigid ? "rigid" : "flexible") + "): " + (o.type.empty() ? "-" : o.type) +
              ", " + u.thickness(o.thickness);
    b.detail = "placed in year " + fixed_text(o.year_placed, 1) + ", serves " + fixed_text(o.life, 1) + " years";
    if (rigid && in.ec_ov > 0)
      b.detail2 = "Ec = " + u.modulus(in.ec_ov) + ", S'c = " + u.strength(in.sc_ov) + ", J = " + input_text(in.j_ov);
    else if (!rigid && o.structural_number > 0)
      b.detail += ", SN " + fixed_text(o.structural_number, 2);
    b.quantity = rigid ? "THROV1" : "THFOV" + std::to_string(k + 1);
    bands.push_back(b);
  }
}

// Pushes the slab, then the subbase, in the top-down order that cross_section draws them. A
// subbase is always pushed, even at zero thickness, where it has no height but still has a label.
void add_rigid(std::vector<Band>& bands, const engine::Result& r, const SlabInputs& in, const Shown& u) {
  Band s;
  s.kind = "slab";
  s.material = Material::Concrete;
  s.thickness = r.slab_thickness;
  s.title = "slab: " + (r.slab_type.empty() ? std::string("PCC") : r.slab_type) + ", " + u.thickness(r.slab_thickness);
  s.detail = in.ec > 0 ? "Ec = " + u.modulus(in.ec) + ", S'c = " + u.strength(in.sc) + ", J = " + input_text(in.j)
                       : std::string("portland cement concrete");
  s.quantity = "THPCC";
  bands.push_back(s);
  Band b;
  b.kind = "subbase";
  b.material = named_material(r.subbase_type).value_or(Material::Granular);
  // A bound subbase is drawn as treated base whether its type names asphalt or concrete, which
  // leaves the concrete look to the slab. A type that names no material has already become
  // granular.
  if (b.material == Material::Asphalt || b.material == Material::Concrete) b.material = Material::Treated;
  b.thickness = r.subbase_thickness;
  b.title = "subbase: " + (r.subbase_type.empty() ? std::string("-") : r.subbase_type) + ", " +
            u.thickness(r.subbase_thickness);
  b.detail = in.esb > 0 ? "under the slab, E = " + u.modulus(in.esb) : std::string("under the slab");
  b.quantity = "THSB";
  bands.push_back(b);
}

void add_flexible(std::vector<Band>& bands, const engine::Result& r, const Shown& u) {
  for (std::size_t k = 0; k < r.layers.size(); ++k) {
    const auto& l = r.layers[k];
    Band b;
    b.kind = "layer";
    b.material = material_of(l.description, l.modulus);
    b.thickness = l.thickness;
    b.title = "layer " + std::to_string(k + 1) + ": " + (l.description.empty() ? std::string("-") : l.description) +
              ", " + u.thickness(l.thickness) + (l.specified > 0 ? " (given)" : "");
    b.detail = "a = " + number(l.coefficient) + ", m = " + number(l.drainage) + ", E = " + u.modulus(l.modulus) +
               ", SN " + fixed_text(l.structural_number, 2);
    b.quantity = "TH(" + std::to_string(k + 1) + ")";
    bands.push_back(b);
  }
}

std::string defs(const std::string& ids) {
  // The patterns that kLooks and flagged_band refer to by name. Ids are shared across a whole HTML
  // page, so each one starts with the caller's prefix to keep drawings on one page from using each
  // other's. The hatch repeats short strokes at two corners of its tile so that the diagonals join
  // without gaps.
  return "<defs>"
         "<pattern id=\"" + ids + "granular\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
         "<circle cx=\"2\" cy=\"2\" r=\"1\" fill=\"#000000\" fill-opacity=\"0.3\"/>"
         "<circle cx=\"6\" cy=\"6\" r=\"1.3\" fill=\"#000000\" fill-opacity=\"0.25\"/></pattern>"
         "<pattern id=\"" + ids + "concrete\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
         "<circle cx=\"3\" cy=\"4\" r=\"0.9\" fill=\"#000000\" fill-opacity=\"0.3\"/>"
         "<path d=\"M7 7 l2 1 l-2 1 z\" fill=\"#000000\" fill-opacity=\"0.25\"/></pattern>"
         "<pattern id=\"" + ids + "soil\" width=\"12\" height=\"12\" patternUnits=\"userSpaceOnUse\">"
         "<path d=\"M0 12 L12 0\" stroke=\"#3b2a12\" stroke-width=\"1\" stroke-opacity=\"0.5\"/></pattern>"
         "<pattern id=\"" + ids + "treated\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
         "<path d=\"M5 2 V8 M2 5 H8\" stroke=\"#ffffff\" stroke-width=\"1.2\" stroke-opacity=\"0.7\"/></pattern>"
         "<pattern id=\"" + ids + "lifts\" width=\"12\" height=\"5\" patternUnits=\"userSpaceOnUse\">"
         "<path d=\"M0 2.5 H12\" stroke=\"#ffffff\" stroke-width=\"0.8\" stroke-opacity=\"0.45\"/></pattern>"
         "<pattern id=\"" + ids + "hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
         "<path d=\"M0 8 L8 0 M-2 2 L2 -2 M6 10 L10 6\" stroke=\"#c00000\" stroke-width=\"1.5\"/></pattern>"
         "</defs>";
}

// The depth ruler, in inches (or millimetres) from the top.
std::string ruler(double left, double top, double total_in, double scale_in, const Shown& u) {
  // Depth and scale are converted in opposite directions, so their product in pixels stays the
  // same in either unit. At 25.4 mm to the inch, 10 in. at 16 px per inch becomes 254 mm at about
  // 0.63 px per mm, and both are 160 px.
  const double per_inch = u.si() ? figure_in(1, "in.", Units::SI).value : 1;
  const double total = total_in * per_inch, scale = scale_in / per_inch;
  const double structure_h = total * scale;
  // Asks for about one tick per 40 px, and at least two: a structure 420 px high asks for 10. The
  // range spans at least one inch, so that a structure of no thickness still gives a usable one.
  const auto ticks = chart::nice_ticks(0, std::max(per_inch, total), std::max(2, static_cast<int>(structure_h / 40)));
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  std::string s = "<g class=\"ruler\">";
  s += "<line x1=\"" + px(left - 10) + "\" y1=\"" + px(top) + "\" x2=\"" + px(left - 10) + "\" y2=\"" +
       px(top + structure_h) + "\" stroke=\"#444444\"/>";
  for (double t : ticks) {
    // The ticks may run past the structure to reach a round number, and those are dropped. The
    // small allowance keeps a last tick that equals the total apart from floating-point error.
    if (t > total + 1e-9) break;
    const double y = top + t * scale;
    s += "<line x1=\"" + px(left - 15) + "\" y1=\"" + px(y) + "\" x2=\"" + px(left - 10) + "\" y2=\"" + px(y) +
         "\" stroke=\"#444444\"/>";
    s += "<text x=\"" + px(left - 18) + "\" y=\"" + px(y + 4) + "\" text-anchor=\"end\">" + chart::tick_text(t, step) +
         "</text>";
  }
  const double ly = top + structure_h / 2;
  return s + "<text x=\"16\" y=\"" + px(ly) + "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 16 " +
         px(ly) + ")\">depth (" + (u.si() ? "mm" : "in.") + ")</text></g>";
}

// A filled rectangle of a material: its colour and, over it, its texture.
std::string filled(Material m, const std::string& ids, double x, double y, double w, double h,
                   const std::string& first_attrs, const std::string& inner) {
  const auto& l = look(m);
  std::string s = "<rect " + first_attrs + "x=\"" + px(x) + "\" y=\"" + px(y) + "\" width=\"" + px(w) + "\" height=\"" +
                  px(h) + "\" fill=\"" + l.fill + "\" data-material=\"" + l.key +
                  "\" stroke=\"#222222\" stroke-width=\"0.6\">" + inner + "</rect>";
  // The texture is a second rectangle over the colour. It ignores the pointer so that hovering
  // still reaches the title in the first one, and it is left out where there is no pattern or no
  // height.
  if (*l.pattern && h > 0)
    s += "<rect x=\"" + px(x) + "\" y=\"" + px(y) + "\" width=\"" + px(w) + "\" height=\"" + px(h) + "\" fill=\"url(#" +
         ids + l.pattern + ")\" pointer-events=\"none\"/>";
  return s;
}

// The labels: at their band's centre, moved apart to at least 30 px, kept in the drawing.
// The height a band's label takes: a title and one or two lines of detail.
double label_height(const Band& b) { return b.detail2.empty() ? 30 : 43; }

// From the first label's line to the last's, the labels one under another.
double labels_span(const std::vector<Band>& bands) {
  double h = 0;
  for (std::size_t i = 0; i + 1 < bands.size(); ++i) h += label_height(bands[i]);
  return h;
}

std::string labels(const std::vector<Band>& bands, const std::vector<double>& centre, double right, double lowest) {
  using chart::escape;
  std::vector<double> at = centre;
  for (std::size_t i = 1; i < at.size(); ++i) at[i] = std::max(at[i], at[i - 1] + label_height(bands[i - 1]));
  if (!at.empty() && at.back() > lowest) {
    at.back() = lowest;
    for (std::size_t i = at.size() - 1; i-- > 0;) at[i] = std::min(at[i], at[i + 1] - label_height(bands[i]));
  }
  const double lx = right + 30;
  std::string s = "<g class=\"labels\">";
  for (std::size_t i = 0; i < bands.size(); ++i) {
    s += "<path d=\"M" + px(right + 2) + " " + px(centre[i]) + " L" + px(right + 22) + " " + px(centre[i]) + " L" +
         px(lx - 4) + " " + px(at[i]) + "\" fill=\"none\" stroke=\"#777777\"/>";
    s += "<text class=\"band-label\" x=\"" + px(lx) + "\" y=\"" + px(at[i] - 2) + "\" font-weight=\"bold\">" +
         escape(bands[i].title) + "</text>";
    s += "<text x=\"" + px(lx) + "\" y=\"" + px(at[i] + 12) + "\" font-size=\"11\" fill=\"#444444\">" +
         escape(bands[i].detail) + "</text>";
    if (!bands[i].detail2.empty())
      s += "<text x=\"" + px(lx) + "\" y=\"" + px(at[i] + 25) + "\" font-size=\"11\" fill=\"" +
           (bands[i].flag.empty() ? "#444444\">" : "#c00000\" font-weight=\"bold\">") + escape(bands[i].detail2) +
           "</text>";
  }
  return s + "</g>";
}

// The materials drawn, in the order they first appear, and the roadbed.
std::vector<Material> legend_materials(const std::vector<Band>& bands) {
  // A linear search is enough for the few materials there are, and it keeps the order from the top
  // of the drawing, which a set would lose.
  std::vector<Material> m;
  for (const auto& b : bands)
    if (std::find(m.begin(), m.end(), b.material) == m.end()) m.push_back(b.material);
  return m;
}

constexpr double kLegendRow = 20;

// The rows the legend takes, laid out from `left` as legend() lays it out.
int legend_rows(const std::vector<Material>& m, int width, double left) {
  int rows = 1;
  double x = left;
  for (Material k : m) {
    const double w = 30 + 6.6 * std::string_view(look(k).name).size();
    if (x > left && x + w > width - 20) ++rows, x = left;
    x += w;
  }
  return rows;
}

std::string legend(const std::vector<Material>& m, const std::string& ids, double left, double y, int width) {
  using chart::escape;
  std::string s = "<g class=\"legend\">";
  double x = left;
  for (Material k : m) {
    // The width is estimated from the character count, as no text is measured here: 30 px for the
    // swatch and its spacing plus 6.6 px a character, so "soil" takes 56.4 px.
    const double w = 30 + 6.6 * std::string_view(look(k).name).size();
    // An entry that would pass the right margin starts a new row. The test on x keeps an entry too
    // wide for any row from leaving an empty row before it.
    if (x > left && x + w > width - 20) x = left, y += kLegendRow;
    s += filled(k, ids, x, y, 14, 14, "class=\"swatch\" ", "");
    s += "<text x=\"" + px(x + 20) + "\" y=\"" + px(y + 11.5) + "\" font-size=\"11\">" + escape(look(k).name) + "</text>";
    x += w;
  }
  return s + "</g>";
}

}  // namespace

Material material_of(std::string_view description, float modulus) {
  // Words in the description take precedence over the modulus, which is looked at only when they
  // name nothing. A flexible layer described as concrete is shown as treated base.
  if (auto m = named_material(description)) return *m == Material::Concrete ? Material::Treated : *m;
  if (modulus >= 250000) return Material::Asphalt;
  if (modulus >= 60000) return Material::Treated;
  if (modulus >= 12000) return Material::Granular;
  return Material::Soil;
}

// Both views point at string literals in a constant table, so callers may keep them for as long as
// the program runs.
std::string_view material_name(Material m) { return look(m).name; }
std::string_view material_fill(Material m) { return look(m).fill; }

SlabInputs slab_inputs(const engine::Problem& p) {
  auto get = [&](const char* name) -> float {
    const engine::NamedInput* in = engine::find_input(name);
    if (!in || p.record_of(*in) == 0) return 0;
    try {
      return static_cast<float>(p.value(name));
    } catch (const std::exception&) {
      return 0;
    }
  };
  return {get("EC"), get("SC"), get("AJ"), get("ESB"), get("ECOV"), get("SCOV"), get("AJOV"), typed_units(p)};
}

std::string cross_section(const engine::Result& r, int width, const std::string& ids, const SlabInputs& slab,
                          double max_structure_px, Units units) {
  using chart::escape;
  const Shown u{units, slab.typed};
  std::vector<Band> bands;  // top first
  add_overlays(bands, r, slab, u);
  const bool rigid = r.shape.pavement == engine::Pavement::Rigid;
  if (rigid) add_rigid(bands, r, slab, u);
  else add_flexible(bands, r, u);
  flag_bands(bands, r);
  double below_zero = 0;  // the height of the bands below zero, not to scale
  for (const auto& b : bands) below_zero += b.thickness < 0 ? kNegativeHeight : 0;
  double total = 0;
  for (const auto& b : bands) total += std::max(0.0f, b.thickness);
  // The scale: the structure in at most max_structure_px, at most 16 px an inch.
  const double scale = total > 0 ? std::min(16.0, max_structure_px / total) : 16.0;
  // The band narrows in a narrow drawing so that the labels keep their room.
  const double top = 44, left = 62, band_w = std::clamp(width - 420, 110, 240), roadbed_h = 46;
  const double structure_h = total * scale;
  const auto materials = legend_materials(bands);
  // The labels, one under the other, may reach below a shallow structure:
  // the total and the legend go under both.
  const double bottom = top + structure_h + below_zero + roadbed_h;
  const double lowest = std::max(bottom - 6, top + 14 + labels_span(bands));
  const double legend_y = std::max(bottom + 6, lowest + (bands.empty() ? 0 : label_height(bands.back()) - 10)) + 22;
  const double height = legend_y + legend_rows(materials, width, left - 50) * kLegendRow + 6;

  // The scale in full: the heights, rounded to hundredths of a pixel, are checked against it.
  char scale_text[32];
  std::snprintf(scale_text, sizeof scale_text, "%.9g", scale);
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart cross-section\" width=\"" +
                  std::to_string(width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
                  " " + px(height) + "\" font-family=\"sans-serif\" font-size=\"12\" role=\"img\" data-px-per-inch=\"" +
                  scale_text + "\">";
  s += "<title>Cross-section to scale</title>" + defs(ids);
  s += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" + px(height) + "\" fill=\"#ffffff\"/>";
  s += "<text x=\"" + px(width / 2.0) + "\" y=\"20\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">"
       "Cross-section to scale</text>";
  s += ruler(left, top, total, scale, u);

  std::vector<double> centre;
  double y = top;
  s += "<g class=\"bands\">";
  for (const auto& b : bands) {
    const double h = b.thickness < 0 ? kNegativeHeight : std::max(0.0f, b.thickness) * scale;
    s += filled(b.material, ids, left, y, band_w, h,
                "class=\"band\" data-kind=\"" + b.kind + "\" data-thickness=\"" + number(b.thickness) + "\" ",
                "<title>" + escape(b.title) + "</title>");
    s += flagged_band(b, ids, left, y, band_w, h);
    centre.push_back(y + h / 2);
    y += h;
  }
  s += "</g>";
  const std::string support =
      rigid ? "effective k = " + (u.si() ? si_text(r.effective_k, "pci") : grouped(r.effective_k) + " pci")
            : "effective MR = " + u.modulus(r.roadbed_modulus);
  s += "<g class=\"roadbed\">" + filled(Material::Soil, ids, left, y, band_w, roadbed_h, "", "");
  // A narrow band takes the support's value on a line of its own.
  const bool narrow = band_w < 150;
  const std::size_t eq = support.find(" = ");
  s += "<text x=\"" + px(left + band_w / 2) + "\" y=\"" + px(y + (narrow ? 14 : 19)) +
       "\" text-anchor=\"middle\" font-weight=\"bold\" fill=\"#ffffff\">roadbed soil</text>";
  if (narrow && eq != std::string::npos) {
    s += "<text x=\"" + px(left + band_w / 2) + "\" y=\"" + px(y + 28) +
         "\" text-anchor=\"middle\" font-size=\"11\" fill=\"#ffffff\">" + escape(support.substr(0, eq + 2)) +
         "</text><text x=\"" + px(left + band_w / 2) + "\" y=\"" + px(y + 41) +
         "\" text-anchor=\"middle\" font-size=\"11\" fill=\"#ffffff\">" + escape(support.substr(eq + 3)) +
         "</text></g>";
  } else {
    s += "<text x=\"" + px(left + band_w / 2) + "\" y=\"" + px(y + 35) +
         "\" text-anchor=\"middle\" font-size=\"11\" fill=\"#ffffff\">" + escape(support) + "</text></g>";
  }
  s += "<text x=\"" + px(left) + "\" y=\"" + px(legend_y - 8) + "\" font-size=\"11\" fill=\"#555555\">total " +
       (u.si() ? si_text(total, "in.") : fixed_text(total, 2) + " in.") + ", every band at one scale</text>";
  s += legend(materials, ids, left - 50, legend_y, width);
  s += labels(bands, centre, left + band_w, lowest);
  return s + "</svg>";
}

}  // namespace tolvan::app
