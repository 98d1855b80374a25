// Statements that must not build. The suite compiles this file once as it
// stands, where every statement fits its format and it must build, and once
// for each case below, where that one statement replaces its fitting twin and
// the build must stop at the check of its items (or of its format).
#include "notation/statement.h"

namespace tolvan {

void statements(rec::Units& io) {
  real r = 0;
  integer i = 0;
  Text<4> t;
  Arr<real, 3> a;
#if defined(REAL_FOR_I)
  rec::write<"(I5)">(io, 6, r);
#else
  rec::write<"(I5)">(io, 6, i);
#endif
#if defined(INTEGER_FOR_F)
  rec::write<"(F5.1)">(io, 6, i);
#elif defined(INTEGER_FOR_E)
  rec::write<"(E12.5)">(io, 6, i);
#else
  rec::write<"(F5.1,E12.5)">(io, 6, r, r);
#endif
#if defined(TEXT_FOR_F)
  rec::write<"(' X =',F5.1)">(io, 6, t);
#else
  rec::write<"(' X =',A4)">(io, 6, t);
#endif
#if defined(AFTER_REVERSION)
  // The third item meets I5 again, when the format is used from its start.
  rec::write<"(I5,F5.1)">(io, 6, i, r, r);
#else
  rec::write<"(I5,F5.1)">(io, 6, i, r, i);
#endif
#if defined(ARRAY_ELEMENT)
  // The array's third element meets I3.
  rec::write<"(2F5.1,I3)">(io, 6, a);
#else
  rec::write<"(3F5.1)">(io, 6, a);
#endif
#if defined(LITERAL_IN_READ)
  rec::read<"(' X',F5.0)">(io, 5, r);
#elif defined(E_IN_READ)
  rec::read<"(E12.5)">(io, 5, r);
#else
  rec::read<"(1X,F5.0,I5,A4)">(io, 5, r, i, t);
#endif
#if defined(ITEM_WITHOUT_DATA_DESCRIPTOR)
  rec::write<"(' X =')">(io, 6, r);
#else
  rec::write<"(' X =')">(io, 6);
#endif
#if defined(F_WITHOUT_DECIMALS)
  rec::write<"(F5)">(io, 6, r);
#else
  rec::write<"(F5.0)">(io, 6, r);
#endif
}

}  // namespace tolvan
