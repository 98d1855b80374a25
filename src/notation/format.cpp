/*
 * Reports a malformed format by throwing std::logic_error when reached at run time.
 */
#include "notation/format.h"

#include <stdexcept>

namespace tolvan::rec::detail {

void format_error(const char* what) { throw std::logic_error(what); }

}  // namespace tolvan::rec::detail
