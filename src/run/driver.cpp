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
  if (!d.CODE(1).is('A')) {
    const bool rigid = d.CODE(2).is('R');
    if (rigid) RIGDES(d, io);
    else FLXDES(d, io);
    if (overlay_follows(d)) {
      if (d.CODE(3).is('R')) {
        RIGOV(d, io);
      } else {
        FlexOverlayCarry carry;
        FLXOV1(d, io, carry);
        if (!rigid && store(ext{d.PPFIP} + d.PPFOV1) < d.PERIOD) FLXOV2(d, io, carry);
      }
    }
  }
  LCCOST(d);
  RESOUT(d, io);
}

}  // namespace tolvan
