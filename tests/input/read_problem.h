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

// The records of a text whose lines end with CR LF, and back.
inline std::vector<std::string> split_records(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b < text.size()) {
    const std::size_t e = text.find("\r\n", b);
    if (e == std::string::npos) {
      out.push_back(text.substr(b));
      break;
    }
    out.push_back(text.substr(b, e - b));
    b = e + 2;
  }
  return out;
}

inline std::string join_records(const std::vector<std::string>& recs, std::size_t count = std::string::npos) {
  std::string s;
  for (std::size_t i = 0; i < recs.size() && i < count; ++i) s += recs[i] + "\r\n";
  return s;
}

inline std::vector<std::string> fixture_records(const std::string& name) {
  return split_records(read_fixture("input/" + name + ".dat"));
}

}  // namespace tolvan::testing
