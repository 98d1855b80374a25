#include "run/driver.h"

#include "cost/cost.h"
#include "equations/numeric.h"
#include "flexible/flexible.h"
#include "input/readin.h"
#include "output/resout.h"
#include "rigid/rigid.h"

namespace tolvan {

void DRIVER(DesignRecord& d, rec::Units& io) {
  io.rewind(d.IN);
  io.rewind(d.ISUM);
  io.rewind(d.ITRC);
  READIN(d, io);
  run_designs(d, decide(d), io);
}

void run_designs(DesignRecord& d, const Strategy& s, rec::Units& io) {
  if (!s.analysis_only) {
    if (s.rigid) RIGDES(d, s, io);
    else FLXDES(d, s, io);
    if (s.overlay) {
      if (s.rigid_overlay) {
        RIGOV(d, io);
      } else {
        FlexOverlayCarry carry;
        FLXOV1(d, io, carry);
        if (s.second_overlay) FLXOV2(d, io, carry);
      }
    }
  }
  LCCOST(d, s);
  RESOUT(d, s, io);
}

}  // namespace tolvan
