/*
 * Binds a problem's unit numbers to memory buffers and remembers which groups were attached. The
 * constructors and with_console set the flags, and rewind and bytes_written go by them, so neither
 * asks for a unit that was never attached.
 */
#include "run/memory_run.h"

#include <utility>

namespace tolvan {

void set_run_units(DesignRecord& d) {
  d.IN = kInputUnit;
  d.IOUT = kReportUnit;
  d.ISUM = kSummaryUnit;
  d.ITRC = kTraceUnit;
}

DesignRecord run_record() {
  DesignRecord d;
  set_run_units(d);
  return d;
}

MemoryRun::MemoryRun(Outputs outputs) {
  if (outputs == Outputs::None) return;
  outputs_ = true;
  // Both factories take the file name alone, so one pointer to the chosen factory serves the three
  // attachments.
  const auto unit = outputs == Outputs::Keep ? &rec::OutUnit::memory : &rec::OutUnit::discard;
  io.attach(kReportUnit, unit("TOLVAN1P.DAT"));
  io.attach(kSummaryUnit, unit("TOLVAN1S.DAT"));
  io.attach(kTraceUnit, unit("TOLVAN1X.DAT"));
}

MemoryRun::MemoryRun(std::string input, std::string name, Outputs outputs) : MemoryRun(outputs) {
  io.attach(kInputUnit, rec::InUnit::memory(std::move(input), std::move(name)));
  input_ = true;
}

MemoryRun& MemoryRun::with_console() {
  io.attach(kConsoleUnit, rec::OutUnit::console_in_memory());
  console_ = true;
  return *this;
}

void MemoryRun::rewind() {
  if (input_) io.rewind(kInputUnit);
  if (outputs_)
    for (int n : {kReportUnit, kSummaryUnit, kTraceUnit}) io.rewind(n);
  if (console_) io.rewind(kConsoleUnit);
}

std::size_t MemoryRun::bytes_written() {
  // With Outputs::None there are no buffers to ask, so the sum is 0.
  if (!outputs_) return 0;
  return report().size() + summary().size() + trace().size();
}

}  // namespace tolvan
