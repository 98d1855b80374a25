#include "bench_support.h"

#include <cstdio>
#include <stdexcept>

#include "cost/cost.h"
#include "equations/numeric.h"
#include "flexible/flexible.h"
#include "input/readin.h"
#include "rigid/rigid.h"

namespace tolvan::bench {
namespace {

std::string slurp(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::string s;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

std::string load(Shape s) {
  const std::string dir = std::string(TOLVAN_EXAMPLES) + "/" + directory_of(s) + "/";
  std::string name = slurp(dir + "TOLVAN1N.DAT");
  name = name.substr(0, name.find_first_of("\r\n"));
  name = std::string(rec::trim_name(name));
  return slurp(dir + name);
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
  static const std::string inputs[] = {load(Shape::Analysis), load(Shape::Flexible),
                                       load(Shape::FlexibleOverlay), load(Shape::Rigid),
                                       load(Shape::RigidOverlay)};
  return inputs[static_cast<int>(s)];
}

MemoryRun::MemoryRun(Shape s) {
  io.attach(5, rec::InUnit::memory(input_of(s), directory_of(s)));
  io.attach(6, rec::OutUnit::memory("TOLVAN1P.DAT"));
  io.attach(7, rec::OutUnit::memory("TOLVAN1S.DAT"));
  io.attach(8, rec::OutUnit::memory("TOLVAN1X.DAT"));
}

void MemoryRun::rewind() {
  for (int n = 5; n <= 8; ++n) io.rewind(n);
}

std::size_t MemoryRun::bytes_written() {
  return io.out(6).contents().size() + io.out(7).contents().size() + io.out(8).contents().size();
}

DesignRecord fresh_record() {
  DesignRecord d;
  d.IN = 5;
  d.IOUT = 6;
  d.ISUM = 7;
  d.ITRC = 8;
  return d;
}

DesignRecord state_after(Shape s, Upto upto, real* carry_enlso1) {
  MemoryRun run(s);
  DesignRecord d = fresh_record();
  READIN(d, run.io);
  const bool analysis = d.CODE(1).is('A');
  const bool rigid = d.CODE(2).is('R');
  if (upto >= Upto::Initial && !analysis) {
    if (rigid) RIGDES(d, run.io);
    else FLXDES(d, run.io);
  }
  if (upto >= Upto::Overlay1 && !analysis && overlay_follows(d)) {
    if (d.CODE(3).is('R')) {
      RIGOV(d, run.io);
    } else {
      FlexOverlayCarry carry;
      FLXOV1(d, run.io, carry);
      if (carry_enlso1) *carry_enlso1 = carry.ENLSO1;
      if (upto >= Upto::Designs && !rigid && store(ext{d.PPFIP} + d.PPFOV1) < d.PERIOD)
        FLXOV2(d, run.io, carry);
    }
  }
  if (upto >= Upto::Costs) LCCOST(d);
  return d;
}

}  // namespace tolvan::bench
