#pragma once
// Runs READIN on memory units: the problem text as unit 5, the report as
// unit 6, and keeps the record, the report bytes and any run failure.
#include <optional>
#include <string>
#include <vector>

#include "input/readin.h"
#include "records/failure.h"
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
  rec::Units io;
  io.attach(5, rec::InUnit::memory(input, name));
  io.attach(6, rec::OutUnit::memory("TOLVAN1P.DAT"));
  r.d.IN = 5;
  r.d.IOUT = 6;
  r.d.ISUM = 7;
  r.d.ITRC = 8;
  try {
    READIN(r.d, io);
  } catch (const rec::RunFailure& f) {
    r.failure = f;
  }
  r.report = io.out(6).contents();
  r.records_read = io.in(5).records_read();
  return r;
}

using testing::join_records;
using testing::split_records;

inline std::vector<std::string> fixture_records(const std::string& name) {
  return split_records(read_fixture("input/" + name + ".dat"));
}

}  // namespace tolvan::testing
