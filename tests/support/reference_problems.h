#pragma once
// The reference problems that the design tests build on, and the units in
// memory to run a design against.

#include <string>
#include <vector>

#include "design/record.h"
#include "run/memory_run.h"
#include "support/run_program.h"

namespace tolvan::testing {

// The flexible reference pavement: 20 years of 5,000,000 ESAL at 95 percent
// on twelve seasons of 5,000 psi, three layers (coefficients 0.44, 0.14,
// 0.11 on moduli 400,000, 30,000 and 15,000 psi), every thickness open.
inline DesignRecord flexible_reference() {
  DesignRecord d = run_record();
  d.PERIOD = 20.0f;
  d.PPFIP = 20.0f;
  d.RELIAB = 95.0f;
  d.SOFIP = 0.45f;
  d.PIFIP = 4.2f;
  d.PTFIP = 2.5f;
  for (int i = 1; i <= 12; ++i) d.RMOD(i) = 5000.0f;
  d.ESAL0 = 500000.0f;
  d.DDF = 50.0f;
  d.LDF = 100.0f;
  d.GROWTH = 0.0f;
  const real a[] = {0.44f, 0.14f, 0.11f};
  const real e[] = {400000.0f, 30000.0f, 15000.0f};
  for (int k = 1; k <= 3; ++k) {
    d.ACOEF(k) = a[k - 1];
    d.DCOEF(k) = 1.0f;
    d.E(k) = e[k - 1];
  }
  return d;
}

// The rigid reference slab: 5,000,000 ESAL in 20 of 30 years at 95 percent,
// on a six-inch subbase of 30,000 psi over twelve seasons of 5,000 psi. DIN
// holds the reader's start value.
inline DesignRecord rigid_reference() {
  DesignRecord d = run_record();
  d.CODE(2) = Text<1>::from("R");
  d.PERIOD = 30.0f;
  d.PPRIP = 20.0f;
  d.RELIAB = 95.0f;
  d.SORIP = 0.35f;
  d.PIRIP = 4.5f;
  d.PTRIP = 2.5f;
  for (int i = 1; i <= 12; ++i) d.RMOD(i) = 5000.0f;
  d.ESB = 30000.0f;
  d.THSB = 6.0f;
  d.EC = 4000000.0f;
  d.SC = 650.0f;
  d.CD = 1.0f;
  d.AJ = 3.2f;
  d.ALS = 0.0f;
  d.ESAL0 = 500000.0f;
  d.DDF = 50.0f;
  d.LDF = 100.0f;
  d.GROWTH = 0.0f;
  d.DIN = 10.0f;
  return d;
}

// The units of a run in memory, looked at through the trace.
struct Trace : MemoryRun {
  const std::string& text() { return trace(); }
  // The records, without their CR LF.
  std::vector<std::string> lines() { return split_records(text()); }
  // The records that begin with the label, in order.
  std::vector<std::string> with(const std::string& label) {
    std::vector<std::string> out;
    for (const std::string& l : lines())
      if (l.compare(0, label.size(), label) == 0) out.push_back(l);
    return out;
  }
};

}  // namespace tolvan::testing
