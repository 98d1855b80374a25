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
  if (!s.overlay) return s;
  s.rigid_overlay = d.CODE(3).is('R');
  if (s.rigid_overlay) {
    // A rigid overlay serves to the end of the analysis period.
    s.first_overlay_life = ext{d.PERIOD} - s.initial_life;
    return s;
  }
  s.first_overlay_life = d.PPFOV1;
  // Only a flexible pavement gets a second overlay: on a rigid one the
  // flexible overlay is carried to the end of the period.
  s.second_overlay = !s.rigid && static_cast<real>(s.first_overlay_end) < d.PERIOD;
  if (s.second_overlay) s.second_overlay_life = (ext{d.PERIOD} - d.PPFOV1) - s.initial_life;
  return s;
}

}  // namespace tolvan
