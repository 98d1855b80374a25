#pragma once
// The shared design equations: pure functions of 32-bit reals.
// Each throws a StepFailure when a value has no result.

#include "equations/environment.h"
#include "equations/flexible_performance.h"
#include "equations/iterates.h"
#include "equations/numeric.h"
#include "equations/remaining_life.h"
#include "equations/rigid_performance.h"
#include "equations/subgrade_reaction.h"
#include "equations/traffic.h"
