// The cross-section drawing: bands to scale on a depth ruler, labels to the
// right joined to their bands by leader lines when a band is too thin to
// hold its label beside it.
#include "app/render/section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/render/chart.h"
#include "app/render/table.h"

namespace tolvan::app {

namespace {

struct Band {
  std::string kind;       // layer, subbase, slab, overlay
  float thickness = 0;    // in.
  std::string title;      // first label line
  std::string detail;     // second label line
  std::string fill;
  std::string pattern;    // a fill pattern id, or empty
  std::string quantity;   // the thickness's name in the findings: TH(2), THPCC, THFOV1
  std::string flag;       // the finding that makes it unbuildable, or empty
};

std::string fixed(double v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// Thousands grouped: 30,000.
std::string grouped(double v) {
  std::string s = fixed(std::round(v), 0);
  const bool neg = !s.empty() && s[0] == '-';
  std::string digits = neg ? s.substr(1) : s;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (neg ? "-" : "") + out;
}

std::string px(double v) {
  std::string s = fixed(v, 2);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string ordinal(std::size_t k) { return k == 0 ? "first" : k == 1 ? "second" : "third"; }

// The height a band below zero is drawn at: not to scale, but seen.
constexpr double kNegativeHeight = 12;

// Marks the bands the engineering review finds below zero or below the
// buildable minimum: hatched in red, their value and the finding in the label.
void flag_bands(std::vector<Band>& bands, const engine::Result& r) {
  for (Band& b : bands) {
    for (const engine::Finding& f : r.findings) {
      if (f.quantity != b.quantity) continue;
      if (f.code == "THICKNESS_NEGATIVE") b.flag = "below zero: cannot be built";
      else if (f.code == "THICKNESS_BELOW_MINIMUM") b.flag = "thinner than buildable";
      else continue;
      b.title += " \u2014 " + b.flag;
    }
  }
}

// The red hatching over a flagged band.
std::string flagged_band(const Band& b, const std::string& ids, double x, double y, double w, double h) {
  if (b.flag.empty()) return "";
  return "<rect class=\"band-flagged\" data-flag=\"" + chart::escape(b.flag) + "\" x=\"" + px(x) + "\" y=\"" + px(y) +
         "\" width=\"" + px(w) + "\" height=\"" + px(h) + "\" fill=\"url(#" + ids +
         "hatch)\" stroke=\"#c00000\" stroke-width=\"2\"><title>" + chart::escape(b.title) + "</title></rect>";
}

}  // namespace

std::string cross_section(const engine::Result& r, int width, const std::string& ids) {
  using chart::escape;
  std::vector<Band> bands;  // top first
  // Overlays, the last placed on top.
  for (std::size_t k = r.overlays.size(); k-- > 0;) {
    const auto& o = r.overlays[k];
    const bool rigid = o.kind == engine::OverlayKind::Rigid;
    Band b;
    b.kind = "overlay";
    b.thickness = o.thickness;
    b.title = ordinal(k) + " overlay (" + (rigid ? "rigid" : "flexible") + "): " + (o.type.empty() ? "-" : o.type) +
              ", " + fixed(o.thickness, 2) + " in.";
    b.detail = "placed in year " + fixed(o.year_placed, 1) + ", serves " + fixed(o.life, 1) + " years";
    b.fill = rigid ? "#d9d9d9" : (k == 0 ? "#3b3b3b" : "#555555");
    b.pattern = rigid ? "concrete" : "";
    b.quantity = rigid ? "THROV1" : "THFOV" + std::to_string(k + 1);
    bands.push_back(b);
  }
  const bool rigid = r.shape.pavement == engine::Pavement::Rigid;
  if (rigid) {
    Band s;
    s.kind = "slab";
    s.thickness = r.slab_thickness;
    s.title = "slab: " + (r.slab_type.empty() ? std::string("PCC") : r.slab_type) + ", " + fixed(r.slab_thickness, 2) + " in.";
    s.detail = "portland cement concrete";
    s.fill = "#e4e4e4";
    s.pattern = "concrete";
    s.quantity = "THPCC";
    bands.push_back(s);
    Band b;
    b.kind = "subbase";
    b.thickness = r.subbase_thickness;
    b.title = "subbase: " + (r.subbase_type.empty() ? std::string("-") : r.subbase_type) + ", " +
              fixed(r.subbase_thickness, 2) + " in.";
    b.detail = "under the slab";
    b.fill = "#c8b48a";
    b.pattern = "granular";
    b.quantity = "THSB";
    bands.push_back(b);
  } else {
    static const char* fills[] = {"#2f2f2f", "#b89b6a", "#d2c096", "#a98f66", "#e0d3b0"};
    for (std::size_t k = 0; k < r.layers.size(); ++k) {
      const auto& l = r.layers[k];
      Band b;
      b.kind = "layer";
      b.thickness = l.thickness;
      b.title = "layer " + std::to_string(k + 1) + ": " + (l.description.empty() ? std::string("-") : l.description) +
                ", " + fixed(l.thickness, 2) + " in." + (l.specified > 0 ? " (given)" : "");
      b.detail = "a = " + number(l.coefficient) + ", m = " + number(l.drainage) + ", E = " + grouped(l.modulus) +
                 " psi, SN " + fixed(l.structural_number, 2);
      b.fill = fills[k % 5];
      b.pattern = k == 0 ? "" : "granular";
      b.quantity = "TH(" + std::to_string(k + 1) + ")";
      bands.push_back(b);
    }
  }
  flag_bands(bands, r);
  double below_zero = 0;  // the height of the bands below zero, not to scale
  for (const auto& b : bands) below_zero += b.thickness < 0 ? kNegativeHeight : 0;
  double total = 0;
  for (const auto& b : bands) total += std::max(0.0f, b.thickness);
  // The scale: the structure in at most 420 px, at most 16 px an inch.
  const double scale = total > 0 ? std::min(16.0, 420.0 / total) : 16.0;
  const double top = 44, left = 70, band_w = 240, roadbed_h = 46;
  const double structure_h = total * scale;
  const double height = top + structure_h + below_zero + roadbed_h + 40;

  // The scale in full: the heights, rounded to hundredths of a pixel, are checked against it.
  char scale_text[32];
  std::snprintf(scale_text, sizeof scale_text, "%.9g", scale);
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart cross-section\" width=\"" +
                  std::to_string(width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
                  " " + px(height) + "\" font-family=\"sans-serif\" font-size=\"12\" role=\"img\" data-px-per-inch=\"" +
                  scale_text + "\">";
  s += "<title>Cross-section to scale</title>";
  s += "<defs>"
       "<pattern id=\"" + ids + "granular\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
       "<circle cx=\"2\" cy=\"2\" r=\"1\" fill=\"#000000\" fill-opacity=\"0.25\"/>"
       "<circle cx=\"6\" cy=\"6\" r=\"1.3\" fill=\"#000000\" fill-opacity=\"0.2\"/></pattern>"
       "<pattern id=\"" + ids + "concrete\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
       "<circle cx=\"3\" cy=\"4\" r=\"0.9\" fill=\"#000000\" fill-opacity=\"0.25\"/>"
       "<circle cx=\"8\" cy=\"8\" r=\"0.6\" fill=\"#000000\" fill-opacity=\"0.2\"/></pattern>"
       "<pattern id=\"" + ids + "soil\" width=\"12\" height=\"12\" patternUnits=\"userSpaceOnUse\">"
       "<path d=\"M0 12 L12 0\" stroke=\"#6b4f2a\" stroke-width=\"1\" stroke-opacity=\"0.5\"/></pattern>"
       "<pattern id=\"" + ids + "hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
       "<path d=\"M0 8 L8 0 M-2 2 L2 -2 M6 10 L10 6\" stroke=\"#c00000\" stroke-width=\"1.5\"/></pattern>"
       "</defs>";
  s += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" + px(height) + "\" fill=\"#ffffff\"/>";
  s += "<text x=\"" + px(width / 2.0) + "\" y=\"20\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">"
       "Cross-section to scale</text>";

  // The depth ruler, in inches from the top.
  const auto ticks = chart::nice_ticks(0, std::max(1.0, total), std::max(2, static_cast<int>(structure_h / 40)));
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  s += "<g class=\"ruler\">";
  s += "<line x1=\"" + px(left - 10) + "\" y1=\"" + px(top) + "\" x2=\"" + px(left - 10) + "\" y2=\"" +
       px(top + structure_h) + "\" stroke=\"#444444\"/>";
  for (double t : ticks) {
    if (t > total + 1e-9) break;
    const double y = top + t * scale;
    s += "<line x1=\"" + px(left - 15) + "\" y1=\"" + px(y) + "\" x2=\"" + px(left - 10) + "\" y2=\"" + px(y) +
         "\" stroke=\"#444444\"/>";
    s += "<text x=\"" + px(left - 18) + "\" y=\"" + px(y + 4) + "\" text-anchor=\"end\">" + chart::tick_text(t, step) +
         "</text>";
  }
  const double ly = top + structure_h / 2;
  s += "<text x=\"16\" y=\"" + px(ly) + "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 16 " + px(ly) +
       ")\">depth (in.)</text></g>";

  // The bands, and where their labels go.
  std::vector<double> centre;
  double y = top;
  s += "<g class=\"bands\">";
  for (const auto& b : bands) {
    const double h = b.thickness < 0 ? kNegativeHeight : std::max(0.0f, b.thickness) * scale;
    s += "<rect class=\"band\" data-kind=\"" + b.kind + "\" data-thickness=\"" + number(b.thickness) + "\" x=\"" +
         px(left) + "\" y=\"" + px(y) + "\" width=\"" + px(band_w) + "\" height=\"" + px(h) + "\" fill=\"" + b.fill +
         "\" stroke=\"#222222\" stroke-width=\"0.6\"><title>" + escape(b.title) + "</title></rect>";
    if (!b.pattern.empty() && h > 0)
      s += "<rect x=\"" + px(left) + "\" y=\"" + px(y) + "\" width=\"" + px(band_w) + "\" height=\"" + px(h) +
           "\" fill=\"url(#" + ids + b.pattern + ")\" pointer-events=\"none\"/>";
    s += flagged_band(b, ids, left, y, band_w, h);
    centre.push_back(y + h / 2);
    y += h;
  }
  s += "</g>";
  // The roadbed.
  std::string support = rigid ? "effective k = " + grouped(r.effective_k) + " pci"
                              : "effective MR = " + grouped(r.roadbed_modulus) + " psi";
  s += "<g class=\"roadbed\"><rect x=\"" + px(left) + "\" y=\"" + px(y) + "\" width=\"" + px(band_w) + "\" height=\"" +
       px(roadbed_h) + "\" fill=\"#bfa37a\"/><rect x=\"" + px(left) + "\" y=\"" + px(y) + "\" width=\"" + px(band_w) +
       "\" height=\"" + px(roadbed_h) + "\" fill=\"url(#" + ids + "soil)\"/>";
  s += "<text x=\"" + px(left + band_w / 2) + "\" y=\"" + px(y + 19) + "\" text-anchor=\"middle\" font-weight=\"bold\">roadbed soil</text>";
  s += "<text x=\"" + px(left + band_w / 2) + "\" y=\"" + px(y + 35) + "\" text-anchor=\"middle\" font-size=\"11\">" +
       escape(support) + "</text></g>";
  s += "<text x=\"" + px(left) + "\" y=\"" + px(y + roadbed_h + 20) + "\" font-size=\"11\" fill=\"#555555\">total " +
       fixed(total, 2) + " in.; drawn at " + px(scale) + " px per inch</text>";

  // Labels: at their band's centre, moved apart to at least 30 px, kept in the drawing.
  const double gap = 30;
  std::vector<double> at = centre;
  for (std::size_t i = 1; i < at.size(); ++i) at[i] = std::max(at[i], at[i - 1] + gap);
  const double lowest = top + structure_h + below_zero + roadbed_h - 6;
  if (!at.empty() && at.back() > lowest) {
    at.back() = lowest;
    for (std::size_t i = at.size() - 1; i-- > 0;) at[i] = std::min(at[i], at[i + 1] - gap);
  }
  const double lx = left + band_w + 46;
  s += "<g class=\"labels\">";
  for (std::size_t i = 0; i < bands.size(); ++i) {
    s += "<path d=\"M" + px(left + band_w + 2) + " " + px(centre[i]) + " L" + px(left + band_w + 22) + " " +
         px(centre[i]) + " L" + px(lx - 4) + " " + px(at[i]) + "\" fill=\"none\" stroke=\"#777777\"/>";
    s += "<text class=\"band-label\" x=\"" + px(lx) + "\" y=\"" + px(at[i] - 2) + "\" font-weight=\"bold\">" +
         escape(bands[i].title) + "</text>";
    s += "<text x=\"" + px(lx) + "\" y=\"" + px(at[i] + 12) + "\" font-size=\"11\" fill=\"#444444\">" +
         escape(bands[i].detail) + "</text>";
  }
  s += "</g></svg>";
  return s;
}

}  // namespace tolvan::app
