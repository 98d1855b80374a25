// Life-cycle cost: construction, maintenance and salvage value of every stage
// of the strategy, in dollars per square yard of traveled way, discounted to
// the opening year, and their total net present value.
//
// Every named value is a 32-bit real, stored where it is assigned; the lower
// case values (drainage, shoulders, mobilization) are parts of one expression
// and stay in extended precision until its result is stored.
#include <cstdint>
#include <string>

#include "cost/cost.h"
#include "equations/numeric.h"

namespace tolvan {

namespace {

constexpr const char* kRateInputs = "DISRAT in record 4";
constexpr const char* kLaneInputs = "NLANES and LANEW in record 4";

// A stored cost: a finite 32-bit value, or the run ends naming it.
real cost(ext x, const char* quantity) { return store_finite(x, {"LCCOST", quantity}); }

// INT of a real: truncation toward zero. Its argument is a real, so a sum
// such as TOV1 + OCFOV(5) is rounded to 32 bits before it is truncated. A
// year beyond the range of a 32-bit whole number has no INT.
integer INT(real x, const char* quantity) {
  if (!(x >= -2147483648.0f && x < 2147483648.0f))
    design_fail("LCCOST", quantity, x, "is beyond the range of a whole number (year)", "");
  return static_cast<integer>(x);
}

// The conversion factors of the roadway.
struct Factors {
  real WTRAV;  // width of the traveled way (ft)
  real FLFSY;  // $/linear foot of roadway to $/SY of traveled way
  real SHRAT;  // shoulder area per unit of traveled-way area
  real FLMSY;  // $/lane mile to $/SY
};

Factors factors(const DesignRecord& d) {
  // Both are divisors: a lane count or width of zero would price the road at
  // infinity, a negative one at a meaningless negative cost.
  if (d.NLANES <= 0) design_fail("LCCOST", "NLANES", d.NLANES, "is not positive", kLaneInputs);
  if (!(d.LANEW > 0)) design_fail("LCCOST", "LANEW", d.LANEW, "is not positive", kLaneInputs);
  Factors f{};
  f.WTRAV = cost(ext{static_cast<real>(d.NLANES)} * d.LANEW, "WTRAV");
  f.FLFSY = cost(ext{9} / f.WTRAV, "FLFSY");
  f.SHRAT = cost(ext{d.SHLDW} / f.WTRAV, "SHRAT");
  f.FLMSY = cost(ext{3} / (ext{1760} * d.LANEW), "FLMSY");
  return f;
}

// The most years of maintenance a stage may accrue: far beyond the life of
// any pavement, and few enough for the yearly sum below to stay quick. The
// years come from the input (a period of 1E9 years would make as many
// passes), so more of them end the run.
constexpr std::int64_t kMaxMaintenanceYears = 10000;

// Maintenance that starts in year MSTART at one yearly increase and grows by
// one increase a year up to year MEND, each year's cost discounted over its
// year; no year when MSTART > MEND. `inputs` names where MSTART and MEND come
// from.
real maintenance(integer MSTART, integer MEND, real FLMSY, real increase, real DISRAT,
                 const char* field, const char* inputs, std::vector<CostFlow>* flows, CostFlow::Stage stage) {
  const std::int64_t years = std::int64_t{MEND} - MSTART + 1;
  if (years > kMaxMaintenanceYears) {
    design_fail("LCCOST", std::string("years of maintenance in ") + field,
                static_cast<long double>(years), "are more than 10000", inputs);
  }
  real CMYR = 0;
  real CM = 0;
  try {
    for (std::int64_t Y = MSTART; Y <= MEND; ++Y) {
      CMYR = cost(ext{FLMSY} * increase + CMYR, "CMYR");
      const real pw = PWORTH(CMYR, static_cast<real>(Y), DISRAT);
      CM = cost(ext{pw} + CM, field);
      if (flows) flows->push_back({stage, CostFlow::Maintenance, static_cast<real>(Y), CMYR, pw});
    }
  } catch (StepFailure& f) {
    // The years discounted come from the maintenance start: name it.
    if (f.function == "PWORTH") f.inputs = std::string(inputs) + ", and " + kRateInputs;
    throw;
  }
  return CM;
}

// The other costs of an initial pavement (OCFIP or OCRIP).
template <class Costs>
real initial_construction(real CPAV, const Costs& OC, const Factors& f) {
  const ext drainage = ext{f.FLFSY} * OC(2);
  // Shoulders are built like the traveled way unless priced per linear foot.
  const ext shoulders = OC(1) > 0 ? ext{f.FLFSY} * OC(1) : ext{CPAV} * f.SHRAT;
  const ext mobilization = ext{f.FLFSY} * OC(3);
  return cost(((CPAV + drainage) + shoulders) + mobilization, "CCIP");
}

// Construction and salvage value of an overlay of thickness TH placed in year
// T, with the overlay costs OC (OCFOV or OCROV): (1) unit cost, (2) salvage
// value, (3) shoulders, (4) mobilization.
struct OverlayCost {
  real construction;
  real salvage;
};

template <class Costs>
OverlayCost overlay(real TH, const Costs& OC, real T, const DesignRecord& d, const Factors& f,
                    const char* cfield, const char* sfield, std::vector<CostFlow>* flows, CostFlow::Stage stage) {
  const real c = cost(ext{OC(1)} * TH / 36, cfield);
  const real s = cost(ext{c} * OC(2) / 100, sfield);
  const ext shoulders = OC(3) > 0 ? ext{f.FLFSY} * OC(3) : ext{c} * f.SHRAT;
  const ext mobilization = ext{f.FLFSY} * OC(4);
  const real placed = cost((c + shoulders) + mobilization, cfield);
  const OverlayCost o{PWORTH(placed, T, d.DISRAT), -PWORTH(s, d.PERIOD, d.DISRAT)};
  if (flows) {
    flows->push_back({stage, CostFlow::Construction, T, placed, o.construction});
    flows->push_back({stage, CostFlow::Salvage, d.PERIOD, store(-ext{s}), o.salvage});
  }
  return o;
}

// The initial pavement after its construction CCIP: the salvage value SPAV
// at the end of the analysis period, and maintenance from year OC(4) of its
// other costs (OCFIP or OCRIP) to the end of its performance period PP.
// OC4_name and PP_name name those two years, `inputs` where they come from.
// The construction is paid at opening, so its present worth is itself.
template <class Costs>
void initial_salvage_and_maintenance(DesignRecord& d, real SPAV, const Costs& OC, real PP, const char* OC4_name,
                                     const char* PP_name, const char* inputs, const Factors& f,
                                     std::vector<CostFlow>* flows) {
  d.CSIP = -PWORTH(SPAV, d.PERIOD, d.DISRAT);
  if (flows) {
    flows->push_back({CostFlow::Initial, CostFlow::Construction, 0, d.CCIP, d.CCIP});
    flows->push_back({CostFlow::Initial, CostFlow::Salvage, d.PERIOD, store(-ext{SPAV}), d.CSIP});
  }
  d.CMIP = maintenance(INT(OC(4), OC4_name), INT(PP, PP_name), f.FLMSY, OC(5), d.DISRAT, "CMIP", inputs, flows,
                       CostFlow::Initial);
}

void price(DesignRecord& d, const Strategy& s, std::vector<CostFlow>* flows) {
  const Factors f = factors(d);
  real TOV1 = 0;
  real POV1 = 0;

  if (!s.rigid) {
    // Flexible initial pavement: its layers as designed.
    real CPAV = 0;
    real SPAV = 0;
    for (int k = 1; k <= d.NLAY && k <= 5; ++k) {
      const real c = cost(ext{d.UCOST(k)} * d.TH(k) / 36, "CPAV");
      const real s = cost(ext{c} * d.SALV(k) / 100, "SPAV");
      CPAV = cost(ext{CPAV} + c, "CPAV");
      SPAV = cost(ext{SPAV} + s, "SPAV");
    }
    d.CCIP = initial_construction(CPAV, d.OCFIP, f);
    initial_salvage_and_maintenance(d, SPAV, d.OCFIP, d.PPFIP, "OCFIP(4)", "PPFIP",
                                    "the year maintenance begins OCFIP(4) and PPFIP", f, flows);
    if (!s.overlay) return;
    TOV1 = d.PPFIP;
    POV1 = d.PPFOV1;
  } else {
    // Rigid initial pavement: slab and subbase.
    const real c1 = cost(ext{d.UCPCC} * d.THPCC / 36, "CPAV");
    const real s1 = cost(ext{c1} * d.SVPCC / 100, "SPAV");
    const real c2 = cost(ext{d.UCSB} * d.THSB / 36, "CPAV");
    const real s2 = cost(ext{c2} * d.SVSB / 100, "SPAV");
    const real CPAV = cost(ext{c1} + c2, "CPAV");
    d.CCIP = initial_construction(CPAV, d.OCRIP, f);
    const real SPAV = cost(ext{s1} + s2, "SPAV");
    initial_salvage_and_maintenance(d, SPAV, d.OCRIP, d.PPRIP, "OCRIP(4)", "PPRIP",
                                    "the year maintenance begins OCRIP(4) and PPRIP", f, flows);
    if (!s.overlay) return;
    TOV1 = d.PPRIP;
    POV1 = cost(ext{d.PERIOD} - d.PPRIP, "POV1");  // a first overlay on a rigid pavement runs to the end
  }

  if (s.rigid_overlay) {
    // Rigid overlay, placed in year TOV1; it serves to the end of the period.
    const OverlayCost o = overlay(d.THROV1, d.OCROV, TOV1, d, f, "CCOV1", "CSOV1", flows, CostFlow::Overlay1);
    d.CCOV1 = o.construction;
    d.CSOV1 = o.salvage;
    const integer MSTART = INT(cost(ext{TOV1} + d.OCROV(5), "TOV1 + OCROV(5)"), "TOV1 + OCROV(5)");
    const integer MEND = INT(d.PERIOD, "PERIOD");
    if (MSTART < MEND)
      d.CMOV1 = maintenance(MSTART, MEND, f.FLMSY, d.OCROV(6), d.DISRAT, "CMOV1",
                            "the year maintenance begins OCROV(5), the initial performance period and PERIOD",
                            flows, CostFlow::Overlay1);
    return;
  }

  // First flexible overlay, placed in year TOV1. An overlay's maintenance
  // needs a start year before the end of its service: MSTART = MEND gives none.
  const OverlayCost o1 = overlay(d.THFOV1, d.OCFOV, TOV1, d, f, "CCOV1", "CSOV1", flows, CostFlow::Overlay1);
  d.CCOV1 = o1.construction;
  d.CSOV1 = o1.salvage;
  const real TOV2 = cost(ext{TOV1} + POV1, "TOV2");
  {
    const integer MSTART = INT(cost(ext{TOV1} + d.OCFOV(5), "TOV1 + OCFOV(5)"), "TOV1 + OCFOV(5)");
    const integer MEND = INT(TOV2, "TOV2");
    if (MSTART < MEND)
      d.CMOV1 = maintenance(MSTART, MEND, f.FLMSY, d.OCFOV(6), d.DISRAT, "CMOV1",
                            "the year maintenance begins OCFOV(5), the initial performance period and PPFOV1",
                            flows, CostFlow::Overlay1);
  }
  if (!s.second_overlay) return;

  // Second flexible overlay, placed in year TOV2.
  const OverlayCost o2 = overlay(d.THFOV2, d.OCFOV, TOV2, d, f, "CCOV2", "CSOV2", flows, CostFlow::Overlay2);
  d.CCOV2 = o2.construction;
  d.CSOV2 = o2.salvage;
  const integer MSTART = INT(cost(ext{TOV2} + d.OCFOV(5), "TOV2 + OCFOV(5)"), "TOV2 + OCFOV(5)");
  const integer MEND = INT(d.PERIOD, "PERIOD");
  if (MSTART < MEND)
    d.CMOV2 = maintenance(MSTART, MEND, f.FLMSY, d.OCFOV(6), d.DISRAT, "CMOV2",
                          "the year maintenance begins OCFOV(5), PPFIP, PPFOV1 and PERIOD", flows,
                          CostFlow::Overlay2);
}

}  // namespace

real PWORTH(real A, real N, real RATE) {
  const real base = store(ext{1} + ext{RATE} / 100);
  // In this program RATE is always the discount rate.
  if (!(base > 0)) {
    StepFailure f("PWORTH", "1 + RATE/100", base, "is not positive (discount rate of -100 or below)");
    f.inputs = kRateInputs;
    throw f;
  }
  // The base is positive, so the power always exists; one beyond every
  // finite number discounts the amount to nothing.
  const ext p = power(base, N);
  try {
    return store_finite(quot(ext{A}, p, {"PWORTH", "(1 + RATE/100)**N"}), {"PWORTH", "PWORTH"});
  } catch (StepFailure& f) {
    f.inputs = "DISRAT in record 4 and the periods of the problem";
    throw;
  }
}

void LCCOST(DesignRecord& d, const Strategy& s) { LCCOST(d, s, nullptr); }

void LCCOST(DesignRecord& d, const Strategy& s, std::vector<CostFlow>* flows) {
  // The initial pavement's fields are set by the pricing below; only the
  // overlay fields start again from zero.
  d.CCOV1 = 0;
  d.CSOV1 = 0;
  d.CMOV1 = 0;
  d.CCOV2 = 0;
  d.CSOV2 = 0;
  d.CMOV2 = 0;
  within_design("LCCOST", "the costs and the periods of the problem", [&] {
    if (!s.analysis_only) price(d, s, flows);
    d.TNPV = cost(((((((((ext{d.CCIP} + d.CMIP) + d.CCOV1) + d.CMOV1) + d.CCOV2) + d.CMOV2) + d.CSIP) +
                    d.CSOV1) + d.CSOV2),
                  "TNPV");
  });
}

void LCCOST(DesignRecord& d) { LCCOST(d, decide(d)); }

}  // namespace tolvan
