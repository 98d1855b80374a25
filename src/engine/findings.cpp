// The engineering review: thicknesses that cannot be built, layers left
// unprotected by the layers above them, years of the analysis period that no
// stage serves, costs priced past it, inputs outside their typical ranges and
// minimum thicknesses that govern. Each finding is decided here once, from
// the record as solved; the commands read the findings and never judge again.
#include "engine/findings.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/fields.h"
#include "engine/problem_impl.h"
#include "equations/flexible_performance.h"
#include "equations/numeric.h"

namespace tolvan::engine {

namespace {

constexpr FindingCode kCodes[] = {
    {"THICKNESS_NEGATIVE", Severity::Unacceptable,
     "a layer, slab, subbase or overlay comes out thinner than nothing: the layers given above it already "
     "provide more than the design needs, and the cost counts the negative layer as a credit",
     "thin or remove the specified layers above it (or leave one of them to be designed)"},
    {"THICKNESS_BELOW_MINIMUM", Severity::Review,
     "a layer is thinner than can be built (defaults: 1 in. for a bound surface, slab or overlay, 4 in. for an "
     "unbound base or subbase)",
     "raise it to a buildable thickness or leave it out, and solve again"},
    {"LAYER_UNPROTECTED", Severity::Unacceptable,
     "the structural number of a layer and those above it is below the structural number required on the "
     "material beneath it: that material is overstressed although the whole pavement has enough",
     "thicken the layers above (or let them be designed) so that each provides the number required over the "
     "layer beneath"},
    {"YEARS_UNSERVED", Severity::Unacceptable,
     "the stages end before the analysis period: the last years are served by no pavement, yet priced",
     "lengthen the overlay's performance period (PPFOV1) or the initial one so that the stages reach the end of "
     "the period"},
    {"SERVES_BEYOND_PERIOD", Severity::Review,
     "a stage serves past the end of the analysis period, but its salvage value is the fixed percentage of its "
     "cost whatever life is left",
     "shorten the stage to the period, or weigh the life left when comparing alternatives"},
    {"MAINTENANCE_PAST_PERIOD", Severity::Review,
     "maintenance is priced for years after the end of the analysis period (a performance period longer than it)",
     "make the performance periods end with the analysis period, or discount the extra years in the comparison"},
    {"INPUT_OUTSIDE_RANGE", Severity::Review,
     "an input lies outside its typical engineering range (as tolvan check warns)",
     "check the value and its columns; keep it only if the project really has it"},
    {"MINIMUM_GOVERNS", Severity::Review,
     "a minimum thickness, not the traffic, decides a layer or overlay: the stage is stronger than required",
     "for information: the stage will last longer than its performance period says"},
};

std::string shown(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s(b);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string stage_name(Stage s) {
  switch (s) {
    case Stage::Initial: return "the initial pavement";
    case Stage::Overlay1: return "the first overlay";
    default: return "the second overlay";
  }
}

std::string capital(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

Severity severity_of(std::string_view code) {
  for (const FindingCode& c : kCodes)
    if (c.code == code) return c.severity;
  return Severity::Review;
}

class Reviewer {
 public:
  Reviewer(const DesignRecord& d, const Strategy& s, const ReviewOptions& o) : d_(d), s_(s), o_(o) {}

  std::vector<Finding> take() { return std::move(f_); }

  void add(std::string_view code, std::optional<Stage> stage, int layer, std::string quantity, double value,
           double limit, std::string message) {
    Finding f;
    f.code = std::string(code);
    f.severity = severity_of(code);
    f.stage = stage;
    f.layer = layer;
    f.quantity = std::move(quantity);
    f.value = value;
    f.limit = limit;
    f.message = std::move(message);
    f_.push_back(std::move(f));
  }

  // A thickness against zero and the buildable minimum; zero is a layer
  // left out.
  // `what` names a part of the initial pavement ("Layer 3"); an overlay is
  // named by its stage ("The first overlay"), or by `what` when given ("The
  // rigid overlay"), never as the overlay of an overlay.
  void thickness(Stage st, int layer, const std::string& quantity, const std::string& what, float th, bool bound) {
    const float min = bound ? o_.min_bound : o_.min_unbound;
    const std::string subject = st == Stage::Initial ? what + " of " + stage_name(st)
                                : what.empty()       ? capital(stage_name(st))
                                                     : what;
    if (th < 0) {
      add("THICKNESS_NEGATIVE", st, layer, quantity, th, 0,
          subject + " comes out at " + shown(th) + " in., which cannot be built.");
    } else if (th > 0 && th < min) {
      add("THICKNESS_BELOW_MINIMUM", st, layer, quantity, th, min,
          subject + " is " + shown(th) + " in., thinner than the " + shown(min) + " in. of " +
              (bound ? "a bound" : "an unbound") + " layer worth building.");
    }
  }

  void flexible_layers();
  void layer_protection();
  void rigid_pavement();
  void overlays();
  void periods();
  void input_ranges();

 private:
  // The structural number of layers 1 to k as built.
  real sn_to(integer k) const {
    real sn = 0;
    for (integer j = 1; j <= k; ++j) sn = store(ext{sn} + store(ext{d_.ACOEF(j)} * d_.DCOEF(j) * d_.TH(j)));
    return sn;
  }
  integer designed_layers() const {
    integer n = 0;
    for (integer k = 1; k <= d_.NLAY && k <= 5; ++k) n += d_.THSPEC(k) > 0 ? 0 : 1;
    return n;
  }

  const DesignRecord& d_;
  const Strategy& s_;
  const ReviewOptions& o_;
  std::vector<Finding> f_;
};

void Reviewer::flexible_layers() {
  const integer n = d_.NLAY > 5 ? 5 : d_.NLAY;
  for (integer k = 1; k <= n; ++k) {
    const std::string desc = "Layer " + std::to_string(k);
    thickness(Stage::Initial, k, "TH(" + std::to_string(k) + ")", desc, d_.TH(k), k == 1);
  }
  // The surface raised to the minimum thickness of the traffic (designed
  // layer by layer only).
  if (designed_layers() >= 2 && !(d_.THSPEC(1) > 0) && d_.ACOEF(1) * d_.DCOEF(1) > 0) {
    const real computed = store(ext{d_.SNTOP(1)} / (ext{d_.ACOEF(1)} * d_.DCOEF(1)));
    if (d_.TH(1) > computed * (1 + 1e-5f) + 1e-5f)
      add("MINIMUM_GOVERNS", Stage::Initial, 1, "TH(1)", d_.TH(1), computed,
          "The minimum surface thickness of the traffic, " + shown(d_.TH(1)) + " in., governs layer 1 (the "
          "structural number asks for " + shown(computed) + " in.).");
  }
  layer_protection();
}

// Each layer k with those above it must give the structural number required
// on the material beneath it: the next layer's modulus, the roadbed under the
// bottom one. A number the design computed is in the record; the others are
// computed here with the same equation and terms.
void Reviewer::layer_protection() {
  const integer n = d_.NLAY > 5 ? 5 : d_.NLAY;
  const bool by_layer = designed_layers() >= 2;
  const real TRLSIP = store((ext{d_.PIFIP} - d_.PTFIP) - d_.ENLSIP);
  for (integer k = 1; k <= n; ++k) {
    const bool bottom = k == n;
    const real MR = bottom ? d_.ERSEFF : d_.E(k + 1);
    real required = 0;
    if (bottom && !by_layer) {
      required = d_.SNTOP(n);
    } else if (by_layer && !(d_.THSPEC(k) > 0)) {
      required = d_.SNTOP(k);
    } else {
      if (!(MR > 0) || !(TRLSIP > 0) || !(d_.W18IP > 0)) continue;
      try {
        required = SNFW18(d_.ZRSTAG, d_.SOFIP, TRLSIP, MR, d_.W18IP);
      } catch (...) {
        continue;  // no number for these terms: nothing to hold the layers against
      }
    }
    const real provided = sn_to(k);
    if (!(provided < required * (1 - 1e-4f) - 1e-4f)) continue;
    const std::string layers = k == 1 ? "layer 1" : "layers 1 to " + std::to_string(k);
    const std::string beneath = bottom ? "the roadbed (" + shown(MR) + " psi)"
                                       : "layer " + std::to_string(k + 1) + " (" + shown(MR) + " psi)";
    add("LAYER_UNPROTECTED", Stage::Initial, k, k == 1 ? "SN(1)" : "SN(1-" + std::to_string(k) + ")", provided,
        required,
        "The structural number of " + layers + " is " + shown(provided) + ", below the " + shown(required) +
            " required over " + beneath + ".");
  }
}

void Reviewer::rigid_pavement() {
  thickness(Stage::Initial, 0, "THPCC", "The slab", d_.THPCC, true);
  thickness(Stage::Initial, 0, "THSB", "The subbase", d_.THSB, false);
}

void Reviewer::overlays() {
  if (!s_.overlay) return;
  if (s_.rigid_overlay) {
    thickness(Stage::Overlay1, 0, "THROV1", "The rigid overlay", d_.THROV1, true);
    // On a flexible pavement the computed overlay is DY1 itself.
    if (d_.THMRO > 0 && d_.THROV1 == d_.THMRO && (s_.rigid || d_.DY1 < d_.THMRO))
      add("MINIMUM_GOVERNS", Stage::Overlay1, 0, "THROV1", d_.THROV1, d_.THMRO,
          "The minimum overlay thickness THMRO, " + shown(d_.THMRO) + " in., governs the rigid overlay.");
    return;
  }
  struct Flex {
    Stage st;
    real TH, SNOV;
    const char* name;
  };
  const Flex ov[2] = {{Stage::Overlay1, d_.THFOV1, d_.SNOV1, "THFOV1"}, {Stage::Overlay2, d_.THFOV2, d_.SNOV2, "THFOV2"}};
  for (int i = 0; i < (s_.second_overlay ? 2 : 1); ++i) {
    const Flex& f = ov[i];
    thickness(f.st, 0, f.name, "", f.TH, true);
    if (d_.AOV != 0 && d_.THMOV > 0 && f.TH == d_.THMOV && f.TH > store(ext{f.SNOV} / d_.AOV))
      add("MINIMUM_GOVERNS", f.st, 0, f.name, f.TH, store(ext{f.SNOV} / d_.AOV),
          "The minimum overlay thickness THMOV, " + shown(d_.THMOV) + " in., governs " + stage_name(f.st) + ".");
  }
}

// The years each stage serves against the analysis period, and the years
// its maintenance is priced for.
void Reviewer::periods() {
  const real period = d_.PERIOD;
  Stage last = Stage::Initial;
  double end = s_.initial_life;
  const char* life_name = s_.rigid ? "PPRIP" : "PPFIP";
  // The last year of maintenance priced, as the costs count it, and that
  // stage's maintenance cost (none priced: nothing past the period).
  double priced_to = std::trunc(static_cast<double>(s_.initial_life));
  real maintenance = d_.CMIP;
  if (s_.overlay) {
    last = Stage::Overlay1;
    maintenance = d_.CMOV1;
    if (s_.rigid_overlay) {
      end = period;
      priced_to = std::trunc(static_cast<double>(period));
    } else if (s_.second_overlay) {
      last = Stage::Overlay2;
      maintenance = d_.CMOV2;
      end = period;
      priced_to = std::trunc(static_cast<double>(period));
    } else {
      end = static_cast<double>(s_.first_overlay_end);
      life_name = "PPFOV1";
      // On a rigid pavement the overlay is priced to the end of the period.
      priced_to = s_.rigid ? std::trunc(static_cast<double>(period)) : std::trunc(end);
    }
  }
  if (end < period) {
    add("YEARS_UNSERVED", last, 0, "years unserved", period - end, period,
        capital(stage_name(last)) + " ends in year " + shown(end) + ": years " + shown(end) + " to " + shown(period) +
            " of the analysis period are served by no stage, yet priced as if they were.");
  } else if (end > period) {
    add("SERVES_BEYOND_PERIOD", last, 0, life_name, end, period,
        capital(stage_name(last)) + " serves to year " + shown(end) + ", " + shown(end - period) +
            " years past the analysis period of " + shown(period) +
            ", but its salvage value is the fixed percentage of its cost whatever life is left.");
  }
  if (priced_to > period && maintenance != 0) {
    add("MAINTENANCE_PAST_PERIOD", last, 0, "maintenance to year", priced_to, period,
        "The maintenance of " + stage_name(last) + " is priced to year " + shown(priced_to) +
            ", past the analysis period of " + shown(period) + ".");
  }
}

double read_value(const DesignRecord& d, const NamedInput& n) {
  // field_of only locates the field; nothing is written through it here.
  const input::FieldRef f = field_of(const_cast<DesignRecord&>(d), n);
  if (f.r) return *f.r;
  if (f.i) return *f.i;
  return 0;
}

// The number inside the parentheses of an indexed name, 0 for none.
int index_of(std::string_view name) {
  const auto open = name.find('(');
  if (open == std::string_view::npos) return 0;
  int k = 0;
  for (std::size_t i = open + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) k = k * 10 + (name[i] - '0');
  return k;
}

// The values in use outside their typical ranges: the seasons up to the
// first modulus that is not positive, the layers of the pavement, a
// specified thickness only when given, a subbase modulus only under a
// subbase.
void Reviewer::input_ranges() {
  const Shape shape = shape_of(d_);
  int seasons = 0;
  while (seasons < 24 && d_.RMOD(seasons + 1) > 0) ++seasons;
  int layers = 1;
  while (layers < 5 && d_.ACOEF(layers + 1) > 0) ++layers;
  const unsigned mask = shape.applies();
  for (const NamedInput& n : named_inputs()) {
    if (n.kind != Kind::Real && n.kind != Kind::Integer) continue;
    if (!(n.typical_high > n.typical_low) || !(n.applies & mask)) continue;
    // The value first: most are in range, and the rest of the test is dearer.
    const double x = read_value(d_, n);
    const float lo = static_cast<float>(n.typical_low), hi = static_cast<float>(n.typical_high);
    if (x >= lo && x <= hi) continue;
    if (record_of(n, shape) == 0) continue;
    const std::string_view nm = n.name;
    if (n.section == Section::Moduli && index_of(nm) > seasons && index_of(nm) > 1) continue;
    if (n.section == Section::FlexibleLayer && n.index > layers) continue;
    if (nm.substr(0, 6) == "THSPEC" && x <= 0) continue;
    if (nm == "ESB" && d_.THSB <= 0) continue;
    std::string unit;
    if (!n.unit.empty()) unit.append(" ").append(n.unit);
    const std::string value_unit = unit == " years" && x == 1 ? std::string(" year") : unit;
    add("INPUT_OUTSIDE_RANGE", std::nullopt, n.section == Section::FlexibleLayer ? n.index : 0, std::string(nm), x,
        x < lo ? lo : hi,
        std::string(nm) + " is " + shown(x) + value_unit + ", outside the typical range of the " + std::string(n.meaning) +
            ", " + shown(lo) + " to " + shown(hi) + unit + (unit.ends_with('.') ? "" : "."));
  }
}

}  // namespace

std::vector<Finding> review(const DesignRecord& d, const Strategy& s, bool designed, const ReviewOptions& o) {
  Reviewer r(d, s, o);
  if (designed && !s.analysis_only) {
    if (!s.rigid) r.flexible_layers();
    else r.rigid_pavement();
    r.overlays();
    r.periods();
  }
  r.input_ranges();
  return r.take();
}

std::string_view severity_text(Severity s) { return s == Severity::Unacceptable ? "unacceptable" : "review"; }

std::span<const FindingCode> finding_codes() { return kCodes; }

bool Result::unacceptable() const {
  for (const Finding& f : findings)
    if (f.severity == Severity::Unacceptable) return true;
  return false;
}

}  // namespace tolvan::engine
