// The engineering review: thicknesses that cannot be built, layers left
// unprotected by the layers above them, layers stiffer than the ones above,
// years of the analysis period that no stage serves, costs priced past it,
// inputs outside their typical ranges or against what the problem says of
// itself (its class of road, the drainage and CBR its values come from), and
// minimum thicknesses that govern. Each finding is decided here once, from
// the record as solved; the commands read the findings and never judge again.
//
// The review is a small part of a solve: what it tests is decided once for
// each shape when the program is built (the typical ranges of the inputs a
// shape has, each a load and two comparisons), and what a shape cannot have
// is never looked at.
#include "engine/findings.h"

#include <cmath>
#include <optional>
#include <limits>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/fields.h"
#include "engine/problem_impl.h"
#include "equations/flexible_performance.h"
#include "equations/numeric.h"
#include "flexible/flexible.h"

namespace tolvan::engine {

namespace {

using C = FindingCode;

constexpr FindingCodeInfo kCodes[] = {
    {C::ThicknessNegative, "THICKNESS_NEGATIVE", Severity::Unacceptable, false,
     "a layer, slab, subbase or overlay comes out thinner than nothing: the layers given above it already "
     "provide more than the design needs, and the cost counts the negative layer as a credit",
     "thin or remove the specified layers above it (or leave one of them to be designed)"},
    {C::ThicknessBelowMinimum, "THICKNESS_BELOW_MINIMUM", Severity::Unacceptable, true,
     "a layer is thinner than can be built (defaults: 1 in. for a bound surface, slab or overlay, 4 in. for an "
     "unbound base or subbase); short by no more than the construction step it is to review, by more "
     "unacceptable",
     "raise it by the amount the finding gives (or leave it out), and solve again"},
    {C::LayerUnprotected, "LAYER_UNPROTECTED", Severity::Unacceptable, true,
     "the structural number of a layer and those above it is below the structural number required on the "
     "material beneath it: that material is overstressed although the whole pavement has enough; a shortfall "
     "that the construction step of the layer's thickness makes up is to review, a larger one unacceptable",
     "thicken the layer by the amount the finding gives (or let the layers be designed) so that each provides "
     "the number required over the layer beneath"},
    {C::YearsUnserved, "YEARS_UNSERVED", Severity::Unacceptable, false,
     "the stages end before the analysis period: the last years are served by no pavement, yet priced",
     "lengthen the overlay's performance period (PPFOV1) or the initial one so that the stages reach the end of "
     "the period"},
    {C::ServesBeyondPeriod, "SERVES_BEYOND_PERIOD", Severity::Review, false,
     "a stage serves past the end of the analysis period, but its salvage value is the fixed percentage of its "
     "cost whatever life is left",
     "shorten the stage to the period, or weigh the life left when comparing alternatives"},
    {C::MaintenancePastPeriod, "MAINTENANCE_PAST_PERIOD", Severity::Review, false,
     "maintenance is priced for years after the end of the analysis period (a performance period longer than it)",
     "make the performance periods end with the analysis period, or discount the extra years in the comparison"},
    {C::InputOutsideRange, "INPUT_OUTSIDE_RANGE", Severity::Review, false,
     "an input lies outside its typical engineering range (as tolvan check warns)",
     "check the value and its columns; keep it only if the project really has it"},
    {C::MinimumGoverns, "MINIMUM_GOVERNS", Severity::Review, false,
     "a minimum thickness, not the traffic, decides a layer or overlay: the stage is stronger than required",
     "for information: the stage will last longer than its performance period says"},
    {C::LayerStifferBelow, "LAYER_STIFFER_BELOW", Severity::Review, false,
     "a layer designed layer by layer lies on a stiffer layer (or roadbed): the structural number required over "
     "the stiffer one is smaller, so the method designs the upper layer to nothing or next to it",
     "check the two moduli (often swapped or mistyped); if they are right, give the upper layer's thickness "
     "rather than designing it"},
    {C::CoefficientModulusMismatch, "COEFFICIENT_MODULUS_MISMATCH", Severity::Review, false,
     "a granular base or subbase has a layer coefficient more than 0.04 from what its modulus gives by the usual "
     "correlations (base a = 0.249 log10 E - 0.977, subbase a = 0.227 log10 E - 0.839, E in psi; layer 2 is the "
     "base, layers 3 to 5 subbases, a layer stiffer than 60,000 psi not granular)",
     "make the coefficient and the modulus describe the same material"},
    {C::ReliabilityBelowClass, "RELIABILITY_BELOW_CLASS", Severity::Review, false,
     "the reliability is below the range recommended for the class of road the problem names",
     "raise RELIAB into the class's range, or record why this road may take a lower one"},
    {C::ReliabilityAboveClass, "RELIABILITY_ABOVE_CLASS", Severity::Review, false,
     "the reliability is above the range recommended for the class of road the problem names: the pavement "
     "costs more than the class asks",
     "lower RELIAB into the class's range, or record why this road needs more"},
    {C::DeviationOutsideUsual, "DEVIATION_OUTSIDE_USUAL", Severity::Review, false,
     "with a class of road named, an overall standard deviation outside the usual range of its pavement type "
     "(0.40 to 0.50 flexible, 0.30 to 0.40 rigid)",
     "use a standard deviation in the usual range unless the agency has measured its own"},
    {C::ServiceabilityBelowClass, "SERVICEABILITY_BELOW_CLASS", Severity::Review, false,
     "the terminal serviceability is below what the class of road the problem names is usually designed to "
     "(2.5 for interstates and principal arterials, 2.0 for roads of lower traffic)",
     "raise PTDES to the class's terminal serviceability"},
    {C::DrainageOutsideQuality, "DRAINAGE_OUTSIDE_QUALITY", Severity::Review, false,
     "a drainage coefficient lies outside the table's range for the quality of drainage the problem states "
     "(and the time near saturation, when it gives one)",
     "take the coefficient from the table (give drainage = { quality, saturated_percent } in place of it), or "
     "correct the quality stated"},
    {C::CbrBeyondCorrelation, "CBR_BEYOND_CORRELATION", Severity::Review, false,
     "a roadbed modulus is worked out from a CBR above 10, where MR = 1500 CBR is not meant to be used (it holds "
     "for fine-grained soils of soaked CBR 10 or less)",
     "measure the resilient modulus, or use a correlation meant for that soil, and give the moduli"},
};

constexpr bool codes_in_order() {
  int i = 0;
  for (const FindingCodeInfo& c : kCodes)
    if (static_cast<int>(c.code) != i++) return false;
  return true;
}
static_assert(codes_in_order(), "kCodes lists the codes in the order of the enum");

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

// "an " before a vowel, else "a ".
std::string article(const std::string& w) {
  return !w.empty() && std::string_view("aeiou").find(w[0]) != std::string_view::npos ? "an " : "a ";
}

// 10 mm in inches: the construction step of a problem given in SI.
constexpr float kStepSI = 10.0f / 25.4f;

// The mask of Applies bits of the strategy's shape.
unsigned mask_of(const Strategy& s) {
  if (s.analysis_only) return kAnalysis;
  unsigned m = s.rigid ? kRigid : kFlexible;
  if (s.overlay) m |= s.rigid_overlay ? kRigidOverlay : kFlexibleOverlay;
  return m;
}

class Reviewer {
 public:
  Reviewer(const DesignRecord& d, const Strategy& s, const ReviewOptions& o, const Context& c)
      : d_(d), s_(s), o_(o), c_(c) {
    si_ = c.si;
    step_ = o.construction_step ? *o.construction_step : si_ ? kStepSI : 0.5f;
  }

  std::vector<Finding> take() { return std::move(f_); }

  void add(FindingCode code, Severity severity, std::optional<Stage> stage, int layer, std::string quantity,
           double value, double limit, std::string message) {
    Finding f;
    f.code = code;
    f.severity = severity;
    f.stage = stage;
    f.layer = layer;
    f.quantity = std::move(quantity);
    f.value = value;
    f.limit = limit;
    f.message = std::move(message);
    f_.push_back(std::move(f));
  }
  void add(FindingCode code, std::optional<Stage> stage, int layer, std::string quantity, double value, double limit,
           std::string message) {
    add(code, kCodes[static_cast<int>(code)].severity, stage, layer, std::move(quantity), value, limit,
        std::move(message));
  }

  // A thickness in inches, and in millimetres too for a problem given in SI.
  std::string inches(double in) const {
    std::string s = shown(in) + " in.";
    if (si_) s += " (" + shown(std::round(in * 25.4 * 10) / 10) + " mm)";
    return s;
  }
  std::string step_text() const { return "the construction step of " + inches(step_); }
  // The sentence ended by one point (not a second after "in.").
  static std::string ended(std::string s) {
    if (s.empty() || s.back() != '.') s += '.';
    return s;
  }
  // "1 year", "2.5 years".
  static std::string years(float n) { return shown(n) + (n == 1 ? " year" : " years"); }
  // Whether a shortfall of `missing` inches is within the construction step.
  bool within_step(float missing) const { return missing <= step_ * (1 + 1e-5f) + 1e-6f; }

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
      add(C::ThicknessNegative, st, layer, quantity, th, 0,
          subject + " comes out at " + shown(th) + " in., which cannot be built.");
    } else if (th > 0 && th < min) {
      const float missing = store(ext{min} - th);
      const bool within = within_step(missing);
      add(C::ThicknessBelowMinimum, within ? Severity::Review : Severity::Unacceptable, st, layer, quantity, th, min,
          subject + " is " + shown(th) + " in., thinner than the " + shown(min) +
              " in. of " + (bound ? "a bound" : "an unbound") + " layer worth building: " +
              (within ? ended("add " + inches(missing) + ", within " + step_text())
                      : "it is short by " + inches(missing) + ", more than " + step_text() +
                            " (raise it to the minimum or leave it out)."));
    }
  }

  void flexible_layers();
  void layer_protection();
  void stiffer_below();
  void rigid_pavement();
  void overlays();
  void periods();
  void input_ranges();
  void coefficients();
  void road_class();
  void drainage();
  void cbr();
  void out_of_range(const NamedInput& n, double x, float lo, float hi);

 private:
  // The structural number of layers 1 to k as built.
  // The structural number of layers 1 to k as built; nullopt where it is
  // beyond every 32-bit value (coefficients and thicknesses no design has).
  std::optional<real> sn_to(integer k) const {
    real sn = 0;
    for (integer j = 1; j <= k; ++j) {
      const std::optional<real> layer = finite(ext{d_.ACOEF(j)} * d_.DCOEF(j) * d_.TH(j));
      const std::optional<real> sum = layer ? finite(ext{sn} + *layer) : std::nullopt;
      if (!sum) return std::nullopt;
      sn = *sum;
    }
    return sn;
  }
  // A quantity of the review stored, or nullopt where it is beyond every
  // 32-bit value: then there is nothing to hold against it.
  static std::optional<real> finite(ext x) {
    if (!(std::fabs(x) <= ext{std::numeric_limits<real>::max()})) return std::nullopt;
    return store(x);
  }
  integer designed_layers() const {
    integer n = 0;
    for (integer k = 1; k <= d_.NLAY && k <= 5; ++k) n += d_.THSPEC(k) > 0 ? 0 : 1;
    return n;
  }
  integer layers() const { return d_.NLAY > 5 ? 5 : d_.NLAY; }

  const DesignRecord& d_;
  const Strategy& s_;
  const ReviewOptions& o_;
  const Context& c_;
  bool si_ = false;
  float step_ = 0.5f;
  std::vector<Finding> f_;
};

constexpr const char* kTH[] = {"TH(0)", "TH(1)", "TH(2)", "TH(3)", "TH(4)", "TH(5)"};
constexpr const char* kLayerName[] = {"Layer 0", "Layer 1", "Layer 2", "Layer 3", "Layer 4", "Layer 5"};

void Reviewer::flexible_layers() {
  const integer n = layers();
  for (integer k = 1; k <= n; ++k) thickness(Stage::Initial, k, kTH[k], kLayerName[k], d_.TH(k), k == 1);
  // The surface raised to the minimum thickness of the traffic (designed
  // layer by layer only).
  if (designed_layers() >= 2 && !(d_.THSPEC(1) > 0) && d_.ACOEF(1) * d_.DCOEF(1) > 0) {
    const std::optional<real> thickness = finite(ext{d_.SNTOP(1)} / (ext{d_.ACOEF(1)} * d_.DCOEF(1)));
    const real computed = thickness ? *thickness : std::numeric_limits<real>::max();
    if (thickness && d_.TH(1) > computed * (1 + 1e-5f) + 1e-5f)
      add(C::MinimumGoverns, Stage::Initial, 1, "TH(1)", d_.TH(1), computed,
          "The minimum surface thickness of the traffic, " + shown(d_.TH(1)) + " in., governs layer 1 (the "
          "structural number asks for " + shown(computed) + " in.).");
  }
  layer_protection();
  stiffer_below();
}

// Each layer k with those above it must give the structural number required
// on the material beneath it: the next layer's modulus, the roadbed under the
// bottom one. A number the design computed is in the record; the others are
// computed here with the same equation and terms. What is missing is turned
// into inches of layer k: within the construction step it is to review.
void Reviewer::layer_protection() {
  const integer n = layers();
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
    const std::optional<real> built = sn_to(k);
    if (!built) continue;
    const real provided = *built;
    if (!(provided < required * (1 - 1e-4f) - 1e-4f)) continue;
    const std::string layers = k == 1 ? "layer 1" : "layers 1 to " + std::to_string(k);
    const std::string beneath = bottom ? "the roadbed (" + shown(MR) + " psi)"
                                       : "layer " + std::to_string(k + 1) + " (" + shown(MR) + " psi)";
    const ext per_inch = ext{d_.ACOEF(k)} * d_.DCOEF(k);
    const std::optional<real> short_by = per_inch > 0 ? finite((ext{required} - provided) / per_inch) : std::nullopt;
    const real missing = short_by ? *short_by : 0;
    const bool within = short_by && within_step(missing);
    std::string m = "The structural number of " + layers + " is " + shown(provided) + ", below the " +
                    shown(required) + " required over " + beneath + ": ";
    if (within)
      m += ended("add " + inches(missing) + " to layer " + std::to_string(k) + ", within " + step_text());
    else if (short_by)
      m += ended("layer " + std::to_string(k) + " would need " + inches(missing) + " more, beyond " + step_text());
    else if (per_inch > 0)
      m += "layer " + std::to_string(k) + " would need more than any thickness (its coefficients are too small).";
    else
      m += "layer " + std::to_string(k) + " adds nothing to it (its coefficients are not positive).";
    add(C::LayerUnprotected, within ? Severity::Review : Severity::Unacceptable, Stage::Initial, k,
        k == 1 ? "SN(1)" : "SN(1-" + std::to_string(k) + ")", provided, required, std::move(m));
  }
}

// A layer designed layer by layer on a stiffer one: the number required over
// the stiffer one is the smaller, and the method leaves the upper layer
// nothing (or what a minimum gives it).
void Reviewer::stiffer_below() {
  const integer n = layers();
  if (designed_layers() < 2) return;
  for (integer k = 1; k <= n; ++k) {
    if (d_.THSPEC(k) > 0 || !(d_.E(k) > 0)) continue;
    const bool bottom = k == n;
    const real below = bottom ? d_.ERSEFF : d_.E(k + 1);
    if (!(below > d_.E(k))) continue;
    const std::string what = bottom ? "The roadbed (effective modulus " + shown(below) + " psi)"
                                    : "Layer " + std::to_string(k + 1) + " (" + shown(below) + " psi)";
    add(C::LayerStifferBelow, Stage::Initial, k, bottom ? "ERSEFF" : "E(" + std::to_string(k + 1) + ")", below,
        d_.E(k),
        what + " is stiffer than layer " + std::to_string(k) + " above it (" + shown(d_.E(k)) +
            " psi), so the layer-by-layer design gives layer " + std::to_string(k) + " " + shown(d_.TH(k)) +
            " in.: check the moduli.");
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
      add(C::MinimumGoverns, Stage::Overlay1, 0, "THROV1", d_.THROV1, d_.THMRO,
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
      add(C::MinimumGoverns, f.st, 0, f.name, f.TH, store(ext{f.SNOV} / d_.AOV),
          "The minimum overlay thickness THMOV, " + shown(d_.THMOV) + " in., governs " + stage_name(f.st) + ".");
  }
}

// The years each stage serves against the analysis period, and the years
// its maintenance is priced for: the stage ends as the strategy decided
// them, rounded to 32 bits as the designs and the costs store them.
void Reviewer::periods() {
  const real period = d_.PERIOD;
  Stage last = Stage::Initial;
  const char* life_name = s_.rigid ? "PPRIP" : "PPFIP";
  real maintenance = d_.CMIP;
  if (s_.overlay) {
    last = s_.second_overlay ? Stage::Overlay2 : Stage::Overlay1;
    maintenance = s_.second_overlay ? d_.CMOV2 : d_.CMOV1;
    if (!s_.rigid_overlay && !s_.second_overlay) life_name = "PPFOV1";
  }
  const real end = s_.service_end;
  // The last year of maintenance priced, as the costs count it: INT of the
  // stored end.
  const real priced_to = std::trunc(s_.maintenance_end);
  if (end < period) {
    add(C::YearsUnserved, last, 0, "years unserved", store(ext{period} - end), period,
        capital(stage_name(last)) + " ends in year " + shown(end) + ": years " + shown(end) + " to " + shown(period) +
            " of the analysis period are served by no stage, yet priced as if they were.");
  } else if (end > period) {
    add(C::ServesBeyondPeriod, last, 0, life_name, end, period,
        capital(stage_name(last)) + " serves to year " + shown(end) + ", " + years(store(ext{end} - period)) +
            " past the analysis period of " + shown(period) +
            ", but its salvage value is the fixed percentage of its cost whatever life is left.");
  }
  if (priced_to > period && maintenance != 0) {
    add(C::MaintenancePastPeriod, last, 0, "maintenance to year", priced_to, period,
        "The maintenance of " + stage_name(last) + " is priced to year " + shown(priced_to) +
            ", past the analysis period of " + shown(period) + ".");
  }
}

// ------------------------------------------------------------ input ranges

// The number inside the parentheses of an indexed name, 0 for none.
constexpr int index_of(std::string_view name) {
  const auto open = name.find('(');
  if (open == std::string_view::npos) return 0;
  int k = 0;
  for (std::size_t i = open + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) k = k * 10 + (name[i] - '0');
  return k;
}

// Whether the review tests the typical range of a row in a problem of the
// shape `mask`: a real or whole number with a range, that such a problem
// reads (as record_of gives a record for it).
constexpr bool tested(const input::Field& f, unsigned mask) {
  if (f.kind != Kind::Real && f.kind != Kind::Integer) return false;
  if (!(f.typical_high > f.typical_low)) return false;
  if ((f.applies & kEvery & mask) == 0) return false;
  if ((f.applies & kOverlay) != 0 && (f.applies & kOverlay & mask) == 0) return false;
  return true;
}

void Reviewer::out_of_range(const NamedInput& n, double x, float lo, float hi) {
  std::string unit;
  if (!n.unit.empty()) unit.append(" ").append(n.unit);
  // "1 year", and no second point after a unit that ends in one ("in.").
  const std::string value_unit = unit == " years" && x == 1 ? std::string(" year") : unit;
  add(C::InputOutsideRange, std::nullopt, n.section == Section::FlexibleLayer ? n.index : 0, std::string(n.name), x,
      x < lo ? lo : hi,
      std::string(n.name) + " is " + shown(x) + value_unit + ", outside the typical range of the " +
          std::string(n.meaning) + ", " + shown(lo) + " to " + shown(hi) + unit + (unit.ends_with('.') ? "" : "."));
}

// Row I's range in a problem of the shape Mask: decided when the program is
// built, so that a shape's review reads only its own inputs, each in place.
template <unsigned Mask, std::size_t I>
inline void test_range(Reviewer& r, DesignRecord& d, int seasons, int layers) {
  constexpr const input::Field& f = input::kFields[I];
  if constexpr (tested(f, Mask)) {
    constexpr auto at = f.store.at;
    const input::FieldRef ref = at(d);
    double x;
    if constexpr (f.kind == Kind::Real) x = *ref.r;
    else x = *ref.i;
    constexpr float lo = static_cast<float>(f.typical_low), hi = static_cast<float>(f.typical_high);
    if (x >= lo && x <= hi) return;
    // The seasons up to the first modulus that is not positive, the layers
    // of the pavement, a specified thickness only when given, a subbase
    // modulus only under a subbase.
    if constexpr (f.section == Section::Moduli) {
      constexpr int k = index_of(f.name);
      if (k > seasons && k > 1) return;
    }
    if constexpr (f.section == Section::FlexibleLayer)
      if (f.index > layers) return;
    if constexpr (f.name.substr(0, 6) == "THSPEC")
      if (x <= 0) return;
    if constexpr (f.name == "ESB")
      if (d.THSB <= 0) return;
    r.out_of_range(named_inputs()[I], x, lo, hi);
  }
}

template <unsigned Mask, std::size_t... I>
void test_ranges(Reviewer& r, DesignRecord& d, int seasons, int layers, std::index_sequence<I...>) {
  (test_range<Mask, I>(r, d, seasons, layers), ...);
}

template <unsigned Mask>
void ranges_of(Reviewer& r, DesignRecord& d, int seasons, int layers) {
  test_ranges<Mask>(r, d, seasons, layers, std::make_index_sequence<std::size(input::kFields)>());
}

void Reviewer::input_ranges() {
  int seasons = 0;
  while (seasons < 24 && d_.RMOD(seasons + 1) > 0) ++seasons;
  int layers = 1;
  while (layers < 5 && d_.ACOEF(layers + 1) > 0) ++layers;
  // The rows only locate the fields; nothing is written through them here.
  DesignRecord& d = const_cast<DesignRecord&>(d_);
  switch (mask_of(s_)) {
    case kAnalysis: return ranges_of<kAnalysis>(*this, d, seasons, layers);
    case kFlexible: return ranges_of<kFlexible>(*this, d, seasons, layers);
    case kFlexible | kFlexibleOverlay: return ranges_of<kFlexible | kFlexibleOverlay>(*this, d, seasons, layers);
    case kFlexible | kRigidOverlay: return ranges_of<kFlexible | kRigidOverlay>(*this, d, seasons, layers);
    case kRigid: return ranges_of<kRigid>(*this, d, seasons, layers);
    case kRigid | kFlexibleOverlay: return ranges_of<kRigid | kFlexibleOverlay>(*this, d, seasons, layers);
    case kRigid | kRigidOverlay: return ranges_of<kRigid | kRigidOverlay>(*this, d, seasons, layers);
    default: return;
  }
}

// ----------------------------------------------- inputs against each other

// A granular base (layer 2) or subbase (layers 3 to 5) whose coefficient is
// far from what its modulus gives; the asphalt surface and any layer stiffer
// than a granular one are left alone.
void Reviewer::coefficients() {
  int n = 1;
  while (n < 5 && d_.ACOEF(n + 1) > 0) ++n;
  for (int k = 2; k <= n; ++k) {
    const real E = d_.E(k);
    if (!(E > 0) || E > kGranularModulusLimit) continue;
    const real a = granular_coefficient(k == 2, E);
    const real given = d_.ACOEF(k);
    if (std::fabs(ext{given} - a) <= ext{kCoefficientTolerance} + 1e-6L) continue;
    const char* what = k == 2 ? "base" : "subbase";
    add(C::CoefficientModulusMismatch, std::nullopt, k, "ACOEF(" + std::to_string(k) + ")", given, a,
        "Layer " + std::to_string(k) + " has the coefficient " + shown(given) + ", but a granular " + what + " of " +
            shown(E) + " psi has about " + shown(a) + " by the usual correlation (a = " +
            (k == 2 ? "0.249 log10 E - 0.977" : "0.227 log10 E - 0.839") + "), more than " +
            shown(kCoefficientTolerance) + " apart.");
  }
}

// Reliability, standard deviations and terminal serviceability against the
// ranges of the class of road the problem names.
void Reviewer::road_class() {
  if (!c_.road_class || s_.analysis_only) return;
  const RoadClass rc = *c_.road_class;
  std::string cls(name_of(rc));
  if (c_.setting) cls = std::string(name_of(*c_.setting)) + " " + cls;
  const GuideRange r = reliability_range(rc, c_.setting);
  const std::string range = shown(r.low) + " to " + shown(r.high) + " percent";
  if (d_.RELIAB < r.low)
    add(C::ReliabilityBelowClass, std::nullopt, 0, "RELIAB", d_.RELIAB, r.low,
        "The reliability RELIAB is " + shown(d_.RELIAB) + " percent, below the " + range + " recommended for " +
            article(cls) + cls + " road.");
  else if (d_.RELIAB > r.high)
    add(C::ReliabilityAboveClass, std::nullopt, 0, "RELIAB", d_.RELIAB, r.high,
        "The reliability RELIAB is " + shown(d_.RELIAB) + " percent, above the " + range + " recommended for " +
            article(cls) + cls + " road.");
  struct Deviation {
    const char* name;
    real value;
    bool rigid;
    bool used;
  };
  const bool flex_overlay = s_.overlay && !s_.rigid_overlay;
  const Deviation dev[] = {{"SOFIP", d_.SOFIP, false, !s_.rigid},
                           {"SORIP", d_.SORIP, true, s_.rigid},
                           {"SOFOV", d_.SOFOV, false, flex_overlay},
                           {"SOROV", d_.SOROV, true, s_.overlay && s_.rigid_overlay}};
  for (const Deviation& v : dev) {
    if (!v.used) continue;
    const GuideRange g = deviation_range(v.rigid);
    if (g.holds(v.value)) continue;
    add(C::DeviationOutsideUsual, std::nullopt, 0, v.name, v.value, v.value < g.low ? g.low : g.high,
        std::string("The overall standard deviation ") + v.name + " is " + shown(v.value) + ", outside the usual " +
            shown(g.low) + " to " + shown(g.high) + " of a " + (v.rigid ? "rigid" : "flexible") + " pavement.");
  }
  const float pt = least_terminal_serviceability(rc);
  if (d_.PTDES < pt)
    add(C::ServiceabilityBelowClass, std::nullopt, 0, "PTDES", d_.PTDES, pt,
        "The terminal serviceability PTDES is " + shown(d_.PTDES) + ", below the " + shown(pt) + " " +
            (pt > 2.25f ? "a major highway" : "a road of lower traffic") + " such as " +
            article(cls) + cls + " road is designed to.");
}

// Each drainage coefficient whose quality the problem states, against the
// table's range of that quality (and band, when the time near saturation is
// given).
void Reviewer::drainage() {
  const auto test = [&](const std::optional<Drainage>& q, real value, bool rigid, int layer, const std::string& name) {
    if (!q) return;
    const std::optional<int> band =
        q->saturated_percent ? std::optional<int>(saturation_band(*q->saturated_percent)) : std::nullopt;
    const GuideRange r = drainage_range(q->quality, band, rigid);
    if (r.holds(value)) return;
    std::string of = "\"" + std::string(name_of(q->quality)) + "\" drainage";
    if (band) of += " " + std::string(kSaturationBands[*band]) + " of the time near saturation";
    add(C::DrainageOutsideQuality, std::nullopt, layer, name, value, value < r.low ? r.low : r.high,
        name + " is " + shown(value) + ", outside the " + shown(r.low) + " to " + shown(r.high) + " the table gives " +
            of + ".");
  };
  if (!s_.rigid && !s_.analysis_only) {
    const int n = layers_of(d_.ACOEF);
    for (int k = 1; k <= n && k <= 5; ++k)
      test(c_.layer_drainage[static_cast<std::size_t>(k - 1)], d_.DCOEF(k), false, k, "DCOEF(" + std::to_string(k) + ")");
  }
  if (s_.rigid && !s_.analysis_only) test(c_.slab_drainage, d_.CD, true, 0, "CD");
  if (s_.overlay && s_.rigid_overlay) test(c_.overlay_drainage, d_.CDOV, true, 0, "CDOV");
}

// A roadbed modulus worked out from a CBR where the correlation does not hold.
void Reviewer::cbr() {
  float most = 0;
  int seasons = 0, first = 0;
  for (std::size_t k = 0; k < c_.cbr.size(); ++k) {
    if (!(c_.cbr[k] > kCbrLimit)) continue;
    ++seasons;
    if (c_.cbr[k] > most) {
      most = c_.cbr[k];
      first = static_cast<int>(k) + 1;
    }
  }
  if (!seasons) return;
  add(C::CbrBeyondCorrelation, std::nullopt, 0, "CBR(" + std::to_string(first) + ")", most, kCbrLimit,
      "The roadbed modulus of " + std::string(seasons == 1 ? "a season" : std::to_string(seasons) + " seasons") +
          " is worked out from a CBR above 10 (" + shown(most) + "), where MR = 1500 CBR is not meant to be used.");
}

}  // namespace

std::vector<Finding> review(const DesignRecord& d, const Strategy& s, bool designed, const ReviewOptions& o,
                            const Context& c) {
  Reviewer r(d, s, o, c);
  if (designed && !s.analysis_only) {
    if (!s.rigid) r.flexible_layers();
    else r.rigid_pavement();
    r.overlays();
    r.periods();
  }
  r.input_ranges();
  if (!s.analysis_only && !s.rigid) r.coefficients();
  if (!c.empty()) {
    r.road_class();
    r.drainage();
    r.cbr();
  }
  return r.take();
}

std::string_view severity_text(Severity s) { return s == Severity::Unacceptable ? "unacceptable" : "review"; }

std::span<const FindingCodeInfo> finding_codes() { return kCodes; }

std::string_view code_name(FindingCode code) { return kCodes[static_cast<int>(code)].name; }

std::optional<FindingCode> finding_code_named(std::string_view name) {
  for (const FindingCodeInfo& c : kCodes)
    if (c.name == name) return c.code;
  return std::nullopt;
}

bool Result::unacceptable() const {
  for (const Finding& f : findings)
    if (f.severity == Severity::Unacceptable) return true;
  return false;
}

}  // namespace tolvan::engine
