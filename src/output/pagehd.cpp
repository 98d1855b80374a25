/*
 * Writes the heading of a report page with one format statement, where each slash ends a record:
 * the four after A4 end the control record and leave three blank ones.
 */
#include "output/pagehd.h"

#include "notation/statement.h"

namespace tolvan {

void PAGEHD(const DesignRecord& d, rec::Units& io) {
  Text<4> PGCTL;  // control character, then three NULs
  PGCTL[0] = d.IPAGE == 1 ? '\r' : '\f';
  rec::write<"(A4"
             "////8X,'TOLVAN (1) - BRIMEL DESIGN OF NEW PAVEMENT STRUCTURES ','PROGRAM'"
             "/8X,'             VERSION 1 - SEPTEMBER 1986'"
             "//8X,'PROBLEM NO. ',A6,40X,'Page',I2"
             "/10X,A60"
             "/10X,A60)">(
      io, d.IOUT, PGCTL, d.PROBNO, d.IPAGE, d.TITLE(1), d.TITLE(2));
}

}  // namespace tolvan
