#include "design/strategy.h"

namespace tolvan {

Strategy decide(const DesignRecord& d) {
  Strategy s;
  s.analysis_only = d.CODE(1).is('A');
  s.rigid = d.CODE(2).is('R');
  s.initial_life = s.rigid ? d.PPRIP : d.PPFIP;
  s.first_overlay_end = ext{s.initial_life} + d.PPFOV1;
  // The flexible design counts a third stage on the first overlay's period
  // whatever the overlay's kind.
  if (!s.rigid) {
    s.flexible_stages = 3;
    if (!(static_cast<real>(s.first_overlay_end) < d.PERIOD)) s.flexible_stages = 2;
    if (!(d.PPFIP < d.PERIOD)) s.flexible_stages = 1;
  }
  s.overlay = overlay_follows(d);
  // The initial pavement alone: its performance period ends it and its
  // maintenance (INT(PPFIP) or INT(PPRIP)).
  s.service_end = s.initial_life;
  s.maintenance_end = s.initial_life;
  if (!s.overlay) return s;
  s.rigid_overlay = d.CODE(3).is('R');
  if (s.rigid_overlay) {
    // A rigid overlay serves to the end of the analysis period.
    s.first_overlay_life = ext{d.PERIOD} - s.initial_life;
    s.service_end = s.maintenance_end = d.PERIOD;
    return s;
  }
  s.first_overlay_life = d.PPFOV1;
  // Only a flexible pavement gets a second overlay: on a rigid one the
  // flexible overlay is carried to the end of the period.
  const real first_end = static_cast<real>(s.first_overlay_end);
  s.second_overlay = !s.rigid && first_end < d.PERIOD;
  if (s.second_overlay) {
    s.second_overlay_life = (ext{d.PERIOD} - d.PPFOV1) - s.initial_life;
    s.service_end = s.maintenance_end = d.PERIOD;
    return s;
  }
  // The one flexible overlay is designed for PPFOV1 and its maintenance
  // priced to INT(TOV2), TOV2 the stored sum; on a rigid pavement the costs
  // carry it to the end of the period, TOV2 = PPRIP + (PERIOD - PPRIP).
  s.service_end = first_end;
  s.maintenance_end =
      s.rigid ? static_cast<real>(ext{s.initial_life} + static_cast<real>(ext{d.PERIOD} - s.initial_life)) : first_end;
  return s;
}

}  // namespace tolvan
