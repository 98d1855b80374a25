#pragma once
// Runs READIN on the units of a run in memory, and keeps the record, the
// report bytes and any run failure.
#include <optional>
#include <string>
#include <vector>

#include "input/readin.h"
#include "notation/failure.h"
#include "run/memory_run.h"
#include "support/run_program.h"

namespace tolvan::testing {

struct ReadResult {
  DesignRecord d;
  std::string report;
  int records_read = 0;
  std::optional<rec::RunFailure> failure;
};

inline ReadResult read_problem(const std::string& input, const std::string& name = "PROBLEM.DAT") {
  ReadResult r;
  r.d = run_record();
  MemoryRun run(input, name);
  try {
    READIN(r.d, run.io);
  } catch (const rec::RunFailure& f) {
    r.failure = f;
  }
  r.report = run.report();
  r.records_read = run.io.in(kInputUnit).records_read();
  return r;
}

using testing::join_records;
using testing::split_records;

inline std::vector<std::string> fixture_records(const std::string& name) {
  return split_records(read_fixture("input/" + name + ".dat"));
}

}  // namespace tolvan::testing
