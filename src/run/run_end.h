#pragma once
// How a run ends: normally, or with the lines of its first failure, which go
// to the console and to the end of the report and the trace when they are
// open.

#include <exception>
#include <string>
#include <string_view>

#include "equations/design_failure.h"
#include "design/record.h"
#include "notation/failure.h"
#include "notation/units.h"

namespace tolvan {

struct RunEnd {
  int status = 0;     // 0 normal, 1 a file or read failure, 2 a design failure, 3 a program fault
  std::string lines;  // the failure lines, each ended by CR LF (empty when normal)
  std::exception_ptr failure;  // what stopped the run (none when normal)
};

// How the run of the problem d ends on the failure e. Never throws.
RunEnd failure_end(std::exception_ptr e, const DesignRecord& d) noexcept;

// A failure of the reliability of a stage names the reliability entered.
StepFailure with_reliability_hint(const StepFailure& f, const DesignRecord& d);

// The four console lines of a design failure, each ended by CR LF. Never
// throws.
std::string design_failure_lines(const StepFailure& f) noexcept;

// Appends the failure lines to the report and the trace, so that a reader of
// either file sees that the run stopped and why.
void mark_files(rec::Units& io, const DesignRecord& d, std::string_view lines) noexcept;

}  // namespace tolvan
