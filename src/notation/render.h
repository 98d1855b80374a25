#pragma once
// Number and text rendering of the output descriptors Fw.d, Ew.d, Iw, Aw.
//
// F and E take the exact decimal value of the 32-bit number and round it once,
// halves away from zero, at the kept position (the d-th digit after the point
// for F, the d-th significant digit for E) or at the 7th significant digit,
// whichever comes first; later digit positions print as 0. F writes no zero
// before the point unless d is 0. A field that does not fit is w asterisks.

#include <string>
#include <string_view>

#include "design/types.h"
#include "notation/text.h"

namespace tolvan::rec {

void put_F(std::string& out, real v, int w, int d);
void put_E(std::string& out, real v, int w, int d);
void put_I(std::string& out, integer v, int w);
void put_A(std::string& out, std::string_view text, int w);

// Conveniences for messages and tests.
std::string F(real v, int w, int d);
std::string E(real v, int w, int d);
std::string I(integer v, int w);

}  // namespace tolvan::rec
