#pragma once
// One problem's units kept in memory: the input data file's text on unit 5,
// the report, the summary and the trace on units 6, 7 and 8, and on unit 0 a
// console when asked for. The engine's runs touch no file through them, and
// the tests and benchmarks that reach a single step on a record run it on
// them.

#include <cstddef>
#include <string>

#include "design/record.h"
#include "notation/units.h"

namespace tolvan {

// The unit numbers of every run.
inline constexpr int kConsoleUnit = 0;
inline constexpr integer kInputUnit = 5;
inline constexpr integer kReportUnit = 6;
inline constexpr integer kSummaryUnit = 7;
inline constexpr integer kTraceUnit = 8;

// Gives the record the unit numbers of a run.
void set_run_units(DesignRecord& d);
// A record with the unit numbers of a run and nothing read.
DesignRecord run_record();

class MemoryRun {
 public:
  // What the output units do with what is written to them.
  enum class Outputs {
    Keep,     // kept, to be looked at
    Discard,  // formatted as little as possible and dropped
    None,     // no output units at all (reading alone)
  };

  // The output units alone, for a step on a record made by hand.
  explicit MemoryRun(Outputs outputs = Outputs::Keep);
  // The text of an input data file on unit 5, read under `name`.
  MemoryRun(std::string input, std::string name, Outputs outputs = Outputs::Keep);

  // A console on unit 0, kept in memory.
  MemoryRun& with_console();

  // Back to the start of the input, every output unit emptied.
  void rewind();

  const std::string& report() { return io.out(kReportUnit).contents(); }
  const std::string& summary() { return io.out(kSummaryUnit).contents(); }
  const std::string& trace() { return io.out(kTraceUnit).contents(); }
  const std::string& console() { return io.out(kConsoleUnit).contents(); }
  // The bytes in the report, the summary and the trace.
  std::size_t bytes_written();

  rec::Units io;

 private:
  bool input_ = false;
  bool outputs_ = false;
  bool console_ = false;
};

}  // namespace tolvan
