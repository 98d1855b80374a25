// A solved problem over time: the serviceability of each stage from the year
// it is built to the end of its performance period, and the cash flows of
// its life-cycle cost year by year.
//
// The serviceability comes from the performance equations run the other way
// (each stage's terms taken once: FlexibleLoss and RigidLoss, which give the
// losses of DPSIFL and DPSIRG to the last bit, the rigid one without most of
// DPSIRG's bisection):
// for the traffic accumulated since the stage was built, the loss that the
// designed structure (structural number or slab thickness) shows with the
// reliability terms, standard deviation, support and initial serviceability
// its design used, plus the swelling and frost heave of that age since the
// stage was built. At the end of a performance period a structure designed
// exactly for it arrives at its terminal serviceability.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "cost/cost.h"
#include "engine/problem_impl.h"
#include "equations/equations.h"
#include "rigid/rigid.h"
#include "design/strategy.h"

namespace tolvan::engine {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using L = long double;

// The years of a stage: its start, points closer and closer to the start
// (a step / 256, / 128, ... / 2 after it, where a flexible curve falls
// fastest), every multiple of the step inside, its end.
std::vector<float> years(float start, float end, float step) {
  std::vector<float> t{start};
  if (step > 0) {
    const double first = std::floor(start / step) + 1;
    for (int k = 8; k >= 1; --k) {
      const double y = start + step / double(1 << k);
      if (y < std::min<double>(first * step, end) - step * 1e-3) t.push_back(static_cast<float>(y));
    }
    for (double k = first; k * step < end - step * 1e-3 && t.size() < 100000; ++k)
      t.push_back(static_cast<float>(k * step));
  }
  if (end > start) t.push_back(end);
  return t;
}

// The loss of a structure for the traffic since its stage was built, with the
// reliability term (the design's curve) and without it (the curve expected at
// 50 % reliability).
template <class Loss>
void fill(StageServiceability& st, const DesignRecord& d, float step, real esal_before, real env_before,
          Loss&& loss) {
  for (float t : years(st.start, st.end, step)) {
    ServiceabilityPoint p;
    p.year = t;
    try {
      p.esal = store(ext{W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), t)} - esal_before);
      p.environmental_loss = store(ext{ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, t)} - env_before);
      p.traffic_loss = loss(p.esal, true);
      p.serviceability = store(ext{st.initial} - p.traffic_loss - p.environmental_loss);
      const real expected_loss = loss(p.esal, false);
      p.expected = std::isfinite(expected_loss) ? store(ext{st.initial} - expected_loss - p.environmental_loss) : kNaN;
    } catch (...) {
      p.serviceability = p.traffic_loss = p.expected = kNaN;
    }
    if (!std::isfinite(p.traffic_loss)) p.serviceability = kNaN;
    st.points.push_back(p);
  }
}

// The loss of a flexible structure SN: the terms that do not change with
// the traffic taken once for the stage (the same values as DPSIFL).
auto flexible_loss(const DesignRecord& d, real SO, real SN, LossMethod method) {
  const real ZR = d.ZRSTAG, MR = d.ERSEFF;
  return [=, design = FlexibleLoss(ZR, SO, MR, SN), expected = FlexibleLoss(0.0f, SO, MR, SN)](real w,
                                                                                               bool reliable) {
    if (method == LossMethod::PerPoint) return DPSIFL(reliable ? ZR : 0.0f, SO, MR, SN, w);
    return (reliable ? design : expected).loss(w);
  };
}

// The loss of a slab D on support K: from the root of the equation
// (RigidLoss), or with DPSIRG's whole bisection at every point.
auto rigid_loss(const DesignRecord& d, real SO, real PI, real SC, real CD, real J, real EC, real K, real D,
                LossMethod method) {
  const real ZR = d.ZRSTAG;
  return [=, design = RigidLoss(ZR, SO, PI, SC, CD, J, EC, K, D),
          expected = RigidLoss(0.0f, SO, PI, SC, CD, J, EC, K, D)](real w, bool reliable) mutable {
    if (method == LossMethod::PerPoint) return DPSIRG(reliable ? ZR : 0.0f, SO, PI, SC, CD, J, EC, K, D, w);
    return (reliable ? design : expected).loss(w);
  };
}

// A flexible overlay of thickness TH on an existing structure SNX that still
// counts for the factor FRLOV; SNOV is the overlay's structural number as
// designed, before the minimum thickness, and SNY the structure required.
struct FlexibleOverlay {
  real TH, FRLOV, SNX, SNOV, SNY;
};

void fill_flexible_overlay(StageServiceability& o, const DesignRecord& d, float step, const FlexibleOverlay& ov,
                           real esal_before, real env_before, LossMethod method) {
  o.initial = d.PIFOV;
  o.terminal = d.PTFOV;
  const real sn = store(ext{d.AOV} * ov.TH + ext{ov.FRLOV} * ov.SNX);
  o.structure = sn;
  o.required = ov.SNY;
  o.raised_to_minimum = d.AOV != 0 && ov.TH > store(ext{ov.SNOV} / d.AOV);
  fill(o, d, step, esal_before, env_before, flexible_loss(d, d.SOFOV, sn, method));
}

std::string name_of(Stage s) {
  switch (s) {
    case Stage::Initial: return "initial pavement";
    case Stage::Overlay1: return "first overlay";
    default: return "second overlay";
  }
}

}  // namespace

ServiceabilityHistory serviceability_over_time(const Problem& problem, float step) {
  return *solve(problem, {.history = true, .history_step = step}).history;
}

CashFlows cash_flows(const Problem& problem) { return *solve(problem, {.cash_flows = true}).cash_flows; }

ServiceabilityHistory history_of(const Result& r, const Solved& solved, float step, LossMethod method) {
  ServiceabilityHistory h;
  h.status = r.status;
  h.message = r.message;
  h.analysis_period = r.analysis_period;
  if (r.status != Status::Ok) return h;
  const DesignRecord& d = solved.d;
  const Strategy& s = solved.s;
  if (s.analysis_only) return h;

  // The initial pavement.
  StageServiceability ip;
  ip.stage = Stage::Initial;
  ip.name = name_of(ip.stage);
  ip.rigid = s.rigid;
  ip.start = 0;
  ip.end = s.initial_life;
  if (!s.rigid) {
    ip.initial = d.PIFIP;
    ip.terminal = d.PTFIP;
    real sn = 0;
    for (integer k = 1; k <= d.NLAY && k <= 5; ++k) sn = store(ext{sn} + store(ext{d.ACOEF(k)} * d.DCOEF(k) * d.TH(k)));
    ip.structure = sn;
    ip.required = d.SNTOP(d.NLAY);
    ip.specified = d.NLAY >= 1 && d.THSPEC(d.NLAY) > 0;
    ip.raised_to_minimum = !ip.specified && sn > d.SNTOP(d.NLAY) * (1 + 1e-5f) + 1e-5f;
    fill(ip, d, step, 0, 0, flexible_loss(d, d.SOFIP, sn, method));
  } else {
    ip.initial = d.PIRIP;
    ip.terminal = d.PTRIP;
    ip.structure = ip.required = d.THPCC;
    fill(ip, d, step, 0, 0, rigid_loss(d, d.SORIP, d.PIRIP, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.THPCC, method));
  }
  h.stages.push_back(std::move(ip));
  if (!s.overlay) return h;

  // The first overlay, placed at the end of the initial performance period.
  StageServiceability o1;
  o1.stage = Stage::Overlay1;
  o1.name = name_of(o1.stage);
  o1.start = s.initial_life;
  o1.rigid = s.rigid_overlay;
  if (!s.rigid_overlay) {
    o1.end = static_cast<float>(s.first_overlay_end);
    fill_flexible_overlay(o1, d, step, {d.THFOV1, d.FRLOV1, d.SNXEFF, d.SNOV1, d.SNY1}, d.W18IP, d.ENLSIP, method);
  } else {
    o1.end = d.PERIOD;
    o1.initial = d.PIROV;
    o1.terminal = d.PTROV;
    real SGK = d.EFFK, D = d.THROV1, computed = d.DY1;
    if (!s.rigid) {
      SGK = COMPK(d.E(1), flexible_subbase_thickness(d), d.ERSEFF);
    } else {
      // The overlay slab combined with the effective existing slab.
      const L B = d.BCOV > 0 ? L{d.BCOV} : 1;
      D = static_cast<real>(std::pow(std::pow(L{d.THROV1}, B) + L{d.FRLOV1} * std::pow(L{d.DXEFF}, B), 1 / B));
      computed = bonded_overlay_thickness(d);
    }
    o1.structure = D;
    o1.required = d.DY1;
    o1.raised_to_minimum = d.THROV1 > computed * (1 + 1e-5f) + 1e-5f;
    fill(o1, d, step, d.W18IP, d.ENLSIP,
         rigid_loss(d, d.SOROV, d.PIROV, d.SCOV, d.CDOV, d.AJOV, d.ECOV, SGK, D, method));
  }
  h.stages.push_back(std::move(o1));
  if (!s.second_overlay) return h;

  // The second flexible overlay, to the end of the analysis period.
  StageServiceability o2;
  o2.stage = Stage::Overlay2;
  o2.name = name_of(o2.stage);
  o2.start = static_cast<float>(s.first_overlay_end);
  o2.end = d.PERIOD;
  const real esal_before = store(ext{d.W18IP} + d.W18OV1);
  const real env_before = ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, o2.start);
  fill_flexible_overlay(o2, d, step, {d.THFOV2, d.FRLOV2, d.SNXOEF, d.SNOV2, d.SNY2}, esal_before, env_before, method);
  h.stages.push_back(std::move(o2));
  return h;
}

CashFlows cash_flows_of(const Result& r, Solved solved) {
  CashFlows c;
  c.status = r.status;
  c.message = r.message;
  c.analysis_period = r.analysis_period;
  c.total = r.costs.total;
  if (r.status != Status::Ok) return c;
  c.discount_rate = solved.d.DISRAT;
  std::vector<CostFlow> flows;
  LCCOST(solved.d, solved.s, &flows);
  for (const auto& f : flows) {
    CashFlow x;
    x.stage = f.stage == CostFlow::Initial ? Stage::Initial : f.stage == CostFlow::Overlay1 ? Stage::Overlay1 : Stage::Overlay2;
    x.kind = f.kind == CostFlow::Construction  ? CashFlow::Kind::Construction
             : f.kind == CostFlow::Maintenance ? CashFlow::Kind::Maintenance
                                               : CashFlow::Kind::Salvage;
    x.year = f.year;
    x.amount = f.amount;
    x.discounted = f.discounted;
    c.flows.push_back(x);
  }
  std::stable_sort(c.flows.begin(), c.flows.end(), [](const CashFlow& a, const CashFlow& b) {
    if (a.year != b.year) return a.year < b.year;
    return static_cast<int>(a.kind) < static_cast<int>(b.kind);
  });
  long double pw = 0;
  for (auto& f : c.flows) {
    pw += f.discounted;
    f.present_worth = static_cast<double>(pw);
  }
  c.total = solved.d.TNPV;
  return c;
}

}  // namespace tolvan::engine
