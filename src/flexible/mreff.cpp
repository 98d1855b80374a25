// MREFF: the effective roadbed soil resilient modulus, the modulus that does
// over a year the damage that the seasonal moduli do together.
//
// The relative damage of a season of modulus M is 1.18E8 * M**(-2.32); the
// effective modulus converts the average damage back with the exponent 0.431
// (slightly below 1/2.32, so equal seasons come back a little lower).

#include "equations/numeric.h"
#include "equations/seasons.h"
#include "flexible/flexible.h"
#include "notation/statement.h"

namespace tolvan {

namespace {

constexpr const char* kDesign = "MREFF";
constexpr const char* kInputs = "the seasonal roadbed soil resilient moduli RMOD";

void effective_modulus(DesignRecord& d) {
  d.NS = 1;
  d.ERSEFF = d.RMOD(1);
  if (!(d.RMOD(2) > 0)) return;  // one season: its modulus is used as it stands

  // The season list starts at RMOD(1): a first season without a modulus
  // leaves no damage to average while the second season asks for one.
  if (!(d.RMOD(1) > 0)) {
    design_fail(kDesign, "RMOD(1)", d.RMOD(1), "is not positive while RMOD(2) is", kInputs);
  }

  const real SUM = seasonal_damage(d.RMOD, d.NS, kDesign, [](real M) {
    return store_finite(rpow(M, -2.32f, {kDesign, "RMOD(I)"}) * 1.18e8f, {kDesign, "uf"});
  });
  const real AVG = store(ext{SUM} / static_cast<real>(d.NS));
  const real ratio = store_finite(quot(ext{1.18e8f}, AVG, {kDesign, "AVG"}), {kDesign, "1.18E8/AVG"});
  d.ERSEFF = store_finite(rpow(ratio, 0.431f, {kDesign, "1.18E8/AVG"}), {kDesign, "ERSEFF"});
}

}  // namespace

void MREFF(DesignRecord& d, rec::Units& io) {
  within_design(kDesign, kInputs, [&] { effective_modulus(d); });
  rec::write<"(' NS =',I3,',  ERSEFF =',E12.5)">(io, d.ITRC, d.NS, d.ERSEFF);
}

}  // namespace tolvan
