#pragma once
// The seasons of the roadbed soil: RMOD(1), RMOD(2), ... up to the first
// modulus that is not positive, at most 24.

#include "equations/numeric.h"
#include "notation/text.h"

namespace tolvan {

// How many seasons the moduli give: RMOD(1), RMOD(2), ... up to the first
// that is not positive.
inline integer seasons_of(const Arr<real, 24>& RMOD) {
  integer n = 0;
  while (n < 24 && RMOD(n + 1) > 0) ++n;
  return n;
}

// The summed relative damage of the seasons, `damage(M)` being the damage of
// a season of modulus M. A season of the same modulus as an earlier one does
// the same damage, which is not computed again. `seasons` counts the seasons
// as they are reached; `fn` names the sum in a failure.
template <class Damage>
real seasonal_damage(const Arr<real, 24>& RMOD, integer& seasons, const char* fn, Damage&& damage) {
  real SUM = 0;
  Arr<real, 24> DAMAGE;  // relative damage of each season
  const integer n = seasons_of(RMOD);
  for (integer I = 1; I <= n; ++I) {
    seasons = I;
    integer J = 1;
    while (J < I && !(RMOD(J) == RMOD(I))) ++J;
    DAMAGE(I) = J < I ? DAMAGE(J) : damage(RMOD(I));
    SUM = store_finite(ext{SUM} + DAMAGE(I), {fn, "SUM"});
  }
  return SUM;
}

}  // namespace tolvan
