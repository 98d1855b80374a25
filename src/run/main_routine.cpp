#include "run/main_routine.h"

namespace tolvan {

int TOLVAN1A(int, char**) { return 1; }

}  // namespace tolvan
