/*
 * Takes an example problem from its directory to the point where a benchmark starts. The name file
 * there leads to the input text, which stays in memory for the life of the process and feeds each
 * new in-memory run. A design record is then built by reading that input, deciding a strategy and
 * applying the design steps in order to the same record.
 */
#include "bench_support.h"

#include "read_file.h"

#include <cstdio>
#include <stdexcept>

#include "cost/cost.h"
#include "flexible/flexible.h"
#include "input/readin.h"
#include "design/strategy.h"
#include "rigid/rigid.h"

namespace tolvan::bench {
namespace {

std::string load(Shape s) {
  const std::string dir = std::string(TOLVAN_EXAMPLES) + "/" + directory_of(s) + "/";
  std::string name = read_file(dir + "TOLVAN1N.DAT");
  name = name.substr(0, name.find_first_of("\r\n"));
  name = std::string(rec::trim_name(name));
  return read_file(dir + name);
}

}  // namespace

const char* directory_of(Shape s) {
  switch (s) {
    case Shape::Analysis: return "analysis";
    case Shape::Flexible: return "flexible";
    case Shape::FlexibleOverlay: return "flexible-overlay";
    case Shape::Rigid: return "rigid";
    case Shape::RigidOverlay: return "rigid-overlay";
  }
  return "";
}

const std::string& input_of(Shape s) {
  // The first call loads all five inputs. Their order must follow the enum, whose value is the
  // index: Rigid is 3, the fourth entry.
  static const std::string inputs[] = {load(Shape::Analysis), load(Shape::Flexible),
                                       load(Shape::FlexibleOverlay), load(Shape::Rigid),
                                       load(Shape::RigidOverlay)};
  return inputs[static_cast<int>(s)];
}

MemoryRun memory_run(Shape s) { return MemoryRun(input_of(s), directory_of(s)); }

DesignRecord state_after(Shape s, Upto upto, real* carry_enlso1) {
  MemoryRun run = memory_run(s);
  DesignRecord d = run_record();
  READIN(d, run.io);
  const Strategy st = decide(d);
  if (upto >= Upto::Initial && !st.analysis_only) {
    if (st.rigid) RIGDES(d, st, run.io);
    else FLXDES(d, st, run.io);
  }
  if (upto >= Upto::Overlay1 && !st.analysis_only && st.overlay) {
    if (st.rigid_overlay) {
      RIGOV(d, run.io);
    } else {
      // FLXOV2 continues from the carry that FLXOV1 filled, so both use this one. On paths that
      // skip this branch, *carry_enlso1 keeps the caller's value.
      FlexOverlayCarry carry;
      FLXOV1(d, run.io, carry);
      if (carry_enlso1) *carry_enlso1 = carry.ENLSO1;
      if (upto >= Upto::Designs && st.second_overlay) FLXOV2(d, run.io, carry);
    }
  }
  if (upto >= Upto::Costs) LCCOST(d, st);
  return d;
}

}  // namespace tolvan::bench
