#include "equations/remaining_life.h"

namespace tolvan {

// A very large argument makes e**v infinite and the factor 1: no failure.

real CXFAC(real RL) {
  const ext s = ext{RL} / 100.0f + 0.85f;
  // Stored without the check of store(): a square beyond every 32-bit real
  // is meant to become infinite here.
  const real v = static_cast<real>(s * s);
  return store(ext{1} - ext{0.7f} / std::exp(ext{v}));
}

real FRLFAC(real RLX, real RLY) {
  const real x = store(ext{RLX} / 100.0f);
  const real y = store(ext{RLY} / 100.0f);
  const ext sxy = (ext{x} + y) - 0.15f;
  const ext sy = ext{y} + 0.85f;
  const ext sx = ext{x} + 0.85f;
  const real Cyx = store(ext{1} - ext{0.7f} / std::exp(sxy * sxy));
  const real Cy = store(ext{1} - ext{0.7f} / std::exp(sy * sy));
  const real Cx = store(ext{1} - ext{0.7f} / std::exp(sx * sx));
  return store(ext{Cyx} / (ext{Cy} * Cx));
}

}  // namespace tolvan
