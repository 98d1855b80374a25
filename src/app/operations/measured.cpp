/*
 * Shows how measured inputs and the class of road lead to the values a problem holds, and writes
 * them back as TOML. The context lines set each stated value beside the range or product the
 * engine computes for it, and the guide tables print the same ranges for all classes and
 * qualities. The TOML side has two parts: context_toml writes the measured forms a problem has,
 * while with_measured_comments inserts them as commented examples into a template by searching its
 * text. Ranges and coefficients come from engine functions, but some explanatory text repeats
 * their numbers and has to agree with them.
 */
#include "app/operations/measured.h"

#include <charconv>
#include <cstdio>

#include "app/operations/toml_format.h"

namespace tolvan::app {

namespace {

using engine::Drainage;
using engine::DrainageQuality;
using engine::GuideRange;

// A 32-bit value in the fewest digits that read back to it.
std::string number_text(double v) {
  // The narrowing to float matters: 0.95 held in 32 bits widens to about 0.949999988, and to_chars
  // on the double would print those digits. As a float it prints 0.95.
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, static_cast<float>(v));
  return std::string(b, r.ptr);
}

std::string n2(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
  return b;
}

// A range whose ends are equal is printed as one number, not as "1.00 to 1.00".
std::string range_text(const GuideRange& r) {
  return r.low == r.high ? n2(r.low) : n2(r.low) + " to " + n2(r.high);
}

std::string quoted(std::string_view s) {
  std::string q = "\"";
  q.append(s).append("\"");
  return q;
}

// "drainage "good", 3 percent of the time near saturation (1 to 5 %)".
std::string drainage_text(const Drainage& d) {
  std::string s = "drainage " + quoted(engine::name_of(d.quality));
  if (d.saturated_percent)
    s += ", " + number_text(*d.saturated_percent) + " percent of the time near saturation (" +
         std::string(engine::kSaturationBands[engine::saturation_band(*d.saturated_percent)]) + ")";
  return s;
}

// How a drainage coefficient stands against its stated drainage.
void drainage_lines(std::vector<std::string>& out, const std::string& name, const Drainage& d, double value,
                    bool rigid) {
  // Empty when no percent of time was stated. The range is then taken over all the bands of the
  // quality, and no middle value can be worked out.
  const std::optional<int> band =
      d.saturated_percent ? std::optional<int>(engine::saturation_band(*d.saturated_percent)) : std::nullopt;
  const GuideRange r = engine::drainage_range(d.quality, band, rigid);
  // The 0 is only a filler: the comparison below tests band first, so it is never matched against
  // a coefficient without a percent.
  const float middle = d.saturated_percent ? engine::drainage_coefficient(d.quality, *d.saturated_percent, rigid) : 0;
  out.push_back(name + " and its " + drainage_text(d) + ":");
  out.push_back(std::string("  the table of ") + (rigid ? "Cd (rigid)" : "m (flexible layers)") + " gives " +
                range_text(r) + (band ? "" : " over the bands of that quality"));
  // Compared exactly and as 32-bit values, since the coefficient is worked out in that width. A
  // value equal to the middle is shown with its sum, so a range of 1.00 to 1.20 prints (1.00 +
  // 1.20) / 2 = 1.1; any other value is shown as given and only held against the range.
  if (band && static_cast<float>(value) == middle) {
    out.push_back("  " + name + " = the middle of the range, (" + n2(r.low) + " + " + n2(r.high) + ") / 2 = " +
                  number_text(middle));
    out.push_back("  " + name + " as its columns hold it: " + number_text(value));
  } else {
    // A value outside the range changes nothing here beyond the wording; the line is still
    // written.
    out.push_back("  " + name + " = " + number_text(value) + " as given" +
                  (r.holds(static_cast<float>(value)) ? ", within the range" : ", outside the range (a finding)"));
  }
}

}  // namespace

std::vector<std::string> context_lines(const engine::Problem& p) {
  std::vector<std::string> out;
  // A problem that did not read well has no values to set beside the ranges, so it gets no lines.
  if (!p.ok()) return out;
  const engine::Context& c = p.context();
  const engine::Shape s = p.shape();
  // The ranges for the class of road apply to a design, so an analysis skips them even when a
  // class is stated.
  const bool design = s.pavement != engine::Pavement::Analysis;
  const bool rigid = s.pavement == engine::Pavement::Rigid;
  if (c.road_class && design) {
    std::string cls(engine::name_of(*c.road_class));
    if (c.setting) cls = std::string(engine::name_of(*c.setting)) + " " + cls;
    // The setting is passed on as an optional: without one the engine gives the range for urban
    // and rural together, which the heading above says.
    const GuideRange r = engine::reliability_range(*c.road_class, c.setting);
    out.push_back("The class of road, " + cls + (c.setting ? "" : " (no setting: urban and rural together)") + ":");
    out.push_back("  recommended reliability " + number_text(r.low) + " to " + number_text(r.high) +
                  " percent; RELIAB = " + number_text(p.value("RELIAB")));
    // The kind of pavement picks both the range and the input shown, SORIP for rigid and SOFIP for
    // every other design, so the two must switch together.
    const GuideRange dev = engine::deviation_range(rigid);
    out.push_back("  usual overall standard deviation " + n2(dev.low) + " to " + n2(dev.high) + " (" +
                  (rigid ? "rigid" : "flexible") + "); " + (rigid ? "SORIP" : "SOFIP") + " = " +
                  number_text(p.value(rigid ? "SORIP" : "SOFIP")));
    out.push_back("  terminal serviceability " + n2(engine::least_terminal_serviceability(*c.road_class)) +
                  " or more; PTDES = " + number_text(p.value("PTDES")));
  }
  // The drainage array counts from 0 and the inputs from 1, so DCOEF(1) goes with element 0. The
  // bound of 5 keeps the index inside the array whatever the number of layers.
  if (s.pavement == engine::Pavement::Flexible)
    for (int k = 1; k <= p.layers() && k <= 5; ++k)
      if (const auto& d = c.layer_drainage[static_cast<std::size_t>(k - 1)])
        drainage_lines(out, "DCOEF(" + std::to_string(k) + ")", *d, p.value("DCOEF(" + std::to_string(k) + ")"), false);
  if (rigid && c.slab_drainage) drainage_lines(out, "CD", *c.slab_drainage, p.value("CD"), true);
  // Depends on the overlay and not on the pavement beneath, so these lines can follow either those
  // of DCOEF or those of CD.
  if (s.overlay == engine::OverlayKind::Rigid && c.overlay_drainage)
    drainage_lines(out, "CDOV", *c.overlay_drainage, p.value("CDOV"), true);
  if (!c.cbr.empty()) {
    out.push_back("The roadbed moduli from CBR, MR = 1500 x CBR psi (fine-grained soils of soaked CBR 10 or less):");
    for (std::size_t k = 0; k < c.cbr.size(); ++k) {
      const std::string name = "RMOD(" + std::to_string(k + 1) + ")";
      // A CBR of 5 gives 1500 x 5 = 7500 psi. The product and the value the problem holds are
      // printed side by side, so any difference made by storing it in columns can be seen.
      out.push_back("  " + name + " = 1500 x " + number_text(c.cbr[k]) + " = " +
                    number_text(engine::modulus_of_cbr(c.cbr[k])) + " psi; as its columns hold it: " +
                    number_text(p.value(name)) + (c.cbr[k] > engine::kCbrLimit ? " (CBR above 10: a finding)" : ""));
    }
  }
  return out;
}

std::string guide_tables() {
  std::string s;
  s += "Reliability R (percent) recommended by functional class (design.functional_class, design.setting):\n";
  s += "  class                 urban        rural\n";
  for (engine::RoadClass c : {engine::RoadClass::Interstate, engine::RoadClass::PrincipalArterial,
                              engine::RoadClass::Collector, engine::RoadClass::Local}) {
    char line[96];
    const GuideRange u = engine::reliability_range(c, engine::Setting::Urban);
    const GuideRange r = engine::reliability_range(c, engine::Setting::Rural);
    // The strings made in the arguments live until the call ends, so their c_str() pointers hold
    // while snprintf copies them. The size given bounds the line: a longer name would be cut off,
    // not overrun the buffer.
    std::snprintf(line, sizeof line, "  %-20s  %-11s  %s\n", std::string(engine::name_of(c)).c_str(),
                  (number_text(u.low) + "-" + number_text(u.high)).c_str(),
                  (number_text(r.low) + "-" + number_text(r.high)).c_str());
    s += line;
  }
  s += "  (interstate: interstates and other freeways)\n";
  // These lines are fixed text, unlike the computed cells of the tables, so a change to the
  // engine's ranges has to be made here as well.
  s += "Overall standard deviation: 0.40-0.50 flexible, 0.30-0.40 rigid.\n";
  s += "Terminal serviceability: 2.5 or higher for major highways (interstate, principal arterial), 2.0 for roads "
       "of lower traffic (collector, local).\n\n";
  // Flexible comes first, then rigid; the flag selects both the heading and the ranges.
  for (const bool rigid : {false, true}) {
    s += rigid ? "Drainage coefficient Cd of a rigid pavement (rigid.drainage for cd, overlay.drainage for cdov),\n"
               : "Drainage coefficient m of a granular layer (layer.drainage for dcoef),\n";
    s += "by the percent of time the layer is exposed to moisture levels near saturation (saturated_percent):\n";
    s += "  quality      less than 1 %  1 to 5 %       5 to 25 %      more than 25 %\n";
    for (DrainageQuality q : {DrainageQuality::Excellent, DrainageQuality::Good, DrainageQuality::Fair,
                              DrainageQuality::Poor, DrainageQuality::VeryPoor}) {
      char line[128];
      std::string cells[4];
      // The band number is the column: 0 is less than 1 %, 3 is more than 25 %. The order has to
      // match the heading above.
      for (int b = 0; b < 4; ++b) cells[b] = range_text(engine::drainage_range(q, b, rigid));
      std::snprintf(line, sizeof line, "  %-11s  %-13s  %-13s  %-13s  %s\n", std::string(engine::name_of(q)).c_str(),
                    cells[0].c_str(), cells[1].c_str(), cells[2].c_str(), cells[3].c_str());
      s += line;
    }
    s += "  The coefficient worked out is the middle of the band's range; a percent of exactly 5 is in the 5 to 25 % "
         "band.\n\n";
  }
  s += "Roadbed resilient modulus from CBR (roadbed.cbr in place of roadbed.moduli): MR = 1500 x CBR psi, for "
       "fine-grained soils of soaked CBR 10 or less.\n";
  return s;
}

std::vector<TomlLine> context_toml(const engine::Problem& p, std::string_view table, int layer) {
  std::vector<TomlLine> out;
  const engine::Context& c = p.context();
  // Most tables of a problem without measured inputs then add nothing to the written TOML.
  if (c.empty()) return out;
  // Adds one inline table, such as drainage = { quality = "good" }, with the percent only when it
  // was stated. The comment differs because a coefficient can be worked out only from a percent; a
  // quality alone gives just a range to check against.
  const auto drainage = [&](const std::optional<Drainage>& d, const char* key) {
    if (!d) return;
    std::string v = "drainage = { quality = " + quoted(engine::name_of(d->quality));
    if (d->saturated_percent) v += ", saturated_percent = " + toml_format::toml_real(*d->saturated_percent);
    v += " }";
    out.push_back({v, std::string("# the quality of drainage behind ") + key +
                          (d->saturated_percent ? std::string(" (worked out from it, or checked against its band)")
                                                : std::string(" (checked against the table's range)"))});
  };
  if (table == "design") {
    if (c.road_class)
      out.push_back({"functional_class = " + quoted(engine::name_of(*c.road_class)),
                     "# \"interstate\", \"principal arterial\", \"collector\" or \"local\": the review holds reliab, "
                     "the standard deviation and ptdes against its ranges"});
    if (c.setting) out.push_back({"setting = " + quoted(engine::name_of(*c.setting)), "# \"urban\" or \"rural\""});
  } else if (table == "roadbed" && !c.cbr.empty()) {
    std::string v = "cbr = [";
    // The comma goes before each value but the first, so a list of one has none.
    for (std::size_t k = 0; k < c.cbr.size(); ++k) v += (k ? ", " : "") + toml_format::toml_real(c.cbr[k]);
    out.push_back({v + "]", "# the CBR the moduli above were worked out from: 1500 x CBR psi each"});
  } else if (table == "layer" && layer >= 1 && layer <= 5 && p.shape().pavement == engine::Pavement::Flexible) {
    drainage(c.layer_drainage[static_cast<std::size_t>(layer - 1)], "dcoef");
  } else if (table == "rigid" && p.shape().pavement == engine::Pavement::Rigid) {
    drainage(c.slab_drainage, "cd");
  } else if (table == "overlay" && p.shape().overlay == engine::OverlayKind::Rigid) {
    drainage(c.overlay_drainage, "cdov");
  }
  return out;
}

namespace {

// The text with `lines` put after the line that starts with `key` (each
// such line), or after the first line of `table` when `key` is empty.
std::string after_lines(std::string toml, const std::string& key, const std::string& lines) {
  std::size_t at = 0;
  // The line break in the search ties the key to the start of a line: "cd = " is not found inside
  // a longer key or in a line starting with "# ". A key on the very first line of the text has no
  // break before it and is not matched.
  while ((at = toml.find("\n" + key, at)) != std::string::npos) {
    const std::size_t end = toml.find('\n', at + 1);
    // A matching last line without a line end gets nothing, as there is no next line to insert
    // before.
    if (end == std::string::npos) break;
    toml.insert(end + 1, lines);
    // Moves past what was inserted, so the search does not go over the new lines again.
    at = end + 1 + lines.size();
  }
  return toml;
}

}  // namespace

std::string with_measured_comments(std::string toml) {
  toml = after_lines(std::move(toml), "moduli = ",
                     "# cbr = [5.0]  # in place of moduli: the CBR of each season, moduli = 1500 x CBR psi (soaked CBR "
                     "10 or less; tolvan inputs shows the tables)\n");
  const std::string drainage =
      "# drainage = { quality = \"good\", saturated_percent = 3 }  # in place of the coefficient above: from the "
      "table of the quality of drainage (excellent, good, fair, poor, very poor) and the percent of time near "
      "saturation\n";
  // The inserted examples begin with "# ", so these later searches cannot match them, and the
  // order of the three calls does not matter.
  toml = after_lines(std::move(toml), "dcoef = ", drainage);
  toml = after_lines(std::move(toml), "cd = ", drainage);
  toml = after_lines(std::move(toml), "cdov = ", drainage);
  const std::size_t design = toml.find("\n[design]\n");
  if (design != std::string::npos) {
    // The first empty line after the heading ends the table. Inserting one character past the
    // first of the two breaks puts the examples after the last key and keeps the empty line behind
    // them. Without a [design] table or an empty line after it, the text stays as it is.
    const std::size_t end = toml.find("\n\n", design + 1);
    if (end != std::string::npos)
      toml.insert(end + 1,
                  "# functional_class = \"principal arterial\"  # interstate, principal arterial, collector or local: "
                  "the review holds reliab, the standard deviation and ptdes against its ranges\n"
                  "# setting = \"urban\"                      # urban or rural\n");
  }
  return toml;
}

}  // namespace tolvan::app
