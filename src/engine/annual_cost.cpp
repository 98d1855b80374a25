// The equivalent uniform annual cost: the yearly amount over the analysis
// period whose present worth is the net present value.
#include <cmath>

#include "equations/numeric.h"
#include "tolvan/engine.h"

namespace tolvan::engine {

float equivalent_uniform_annual_cost(float npv, float rate, float years) {
  if (!(years > 0) || !(rate > -100) || !std::isfinite(npv)) return NAN;
  const ext i = ext{rate} / 100;
  if (i == 0) return store(ext{npv} / years);
  // A real power: base and exponent rounded to 32 bits first.
  const ext growth = std::pow(ext{store(1 + i)}, ext{years});
  const ext denominator = growth - 1;
  if (denominator == 0) return store(ext{npv} / years);
  return store(ext{npv} * (i * growth / denominator));
}

}  // namespace tolvan::engine
