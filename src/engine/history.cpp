// A solved problem over time: the serviceability of each stage from the year
// it is built to the end of its performance period, and the cash flows of
// its life-cycle cost year by year.
//
// The serviceability comes from the performance equations run the other way:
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
#include "design/strategy.h"

namespace tolvan::engine {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using L = long double;

// The serviceability loss that a traffic W18 causes on a flexible structure
// SN: the flexible equation solved for the loss.
L flexible_loss(L W18, L ZR, L SO, L MR, L SN) {
  if (!(W18 > 0)) return 0;
  const L u = SN + 1;
  const L A = ZR * SO + 9.36L * std::log10(u) - 0.2L;
  const L C = 1094.0L / std::pow(u, 5.19L) + 0.4L;
  const L G = 2.32L * std::log10(MR) - 8.07L;
  return 2.7L * std::pow(10.0L, (std::log10(W18) - A - G) * C);
}

struct RigidTerms {
  L ZR, SO, PI, SC, CD, J, EC, K, D;
};

RigidTerms with_zr(RigidTerms t, L zr) {
  t.ZR = zr;
  return t;
}

// log10 of the traffic the slab carries until the loss x.
L rigid_log_w18(const RigidTerms& r, L x) {
  const L PT = r.PI - x;
  const L G = std::log10(x / 3);
  const L B = 1 + 1.624e7L / std::pow(r.D + 1, 8.46L);
  const L C = 4.22L - 0.32L * PT;
  const L d75 = std::pow(r.D, 0.75L);
  const L N = r.SC * r.CD * (d75 - 1.132L);
  const L M = 215.63L * r.J * (d75 - 18.42L / std::pow(r.EC / r.K, 0.25L));
  return r.ZR * r.SO + 7.35L * std::log10(r.D + 1) - 0.06L + G / B + C * std::log10(N / M);
}

// The serviceability loss that a traffic W18 causes on a slab: the rigid
// equation solved for the loss (the terminal serviceability enters it twice),
// by bisection; NaN where the equation has no value.
L rigid_loss(L W18, const RigidTerms& r) {
  if (!(W18 > 0)) return 0;
  const L target = std::log10(W18);
  L lo = 1e-12L, hi = std::max<L>(r.PI, 1) * 4;
  const L flo = rigid_log_w18(r, lo), fhi = rigid_log_w18(r, hi);
  if (!std::isfinite(flo) || !std::isfinite(fhi)) return std::numeric_limits<L>::quiet_NaN();
  if (target <= flo) return lo;
  if (target >= fhi) return hi;
  for (int i = 0; i < 200 && hi - lo > 1e-9L; ++i) {
    const L mid = (lo + hi) / 2;
    (rigid_log_w18(r, mid) < target ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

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

template <class Loss>
void fill(StageServiceability& st, const DesignRecord& d, float step, real esal_before, real env_before,
          Loss&& loss) {
  for (float t : years(st.start, st.end, step)) {
    ServiceabilityPoint p;
    p.year = t;
    try {
      p.esal = store(ext{W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), t)} - esal_before);
      p.environmental_loss = store(ext{ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, t)} - env_before);
      p.traffic_loss = static_cast<float>(loss(static_cast<L>(p.esal), L{d.ZRSTAG}));
      p.serviceability = static_cast<float>(L{st.initial} - p.traffic_loss - p.environmental_loss);
      const L expected_loss = loss(static_cast<L>(p.esal), L{0});
      p.expected = std::isfinite(expected_loss)
                       ? static_cast<float>(L{st.initial} - static_cast<float>(expected_loss) - p.environmental_loss)
                       : kNaN;
    } catch (...) {
      p.serviceability = p.traffic_loss = p.expected = kNaN;
    }
    if (!std::isfinite(p.traffic_loss)) p.serviceability = kNaN;
    st.points.push_back(p);
  }
}

// A flexible overlay of thickness TH on an existing structure SNX that still
// counts for the factor FRLOV; SNOV is the overlay's structural number as
// designed, before the minimum thickness, and SNY the structure required.
struct FlexibleOverlay {
  real TH, FRLOV, SNX, SNOV, SNY;
};

void fill_flexible_overlay(StageServiceability& o, const DesignRecord& d, float step, const FlexibleOverlay& ov,
                           real esal_before, real env_before) {
  o.initial = d.PIFOV;
  o.terminal = d.PTFOV;
  const real sn = store(ext{d.AOV} * ov.TH + ext{ov.FRLOV} * ov.SNX);
  o.structure = sn;
  o.required = ov.SNY;
  o.raised_to_minimum = d.AOV != 0 && ov.TH > store(ext{ov.SNOV} / d.AOV);
  fill(o, d, step, esal_before, env_before, [&](L w, L zr) { return flexible_loss(w, zr, d.SOFOV, d.ERSEFF, sn); });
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
  ServiceabilityHistory h;
  const Result r = solve(problem);
  h.status = r.status;
  h.message = r.message;
  h.analysis_period = r.analysis_period;
  if (r.status != Status::Ok) return h;
  const auto got = solved(problem);
  if (!got) return h;
  const DesignRecord& d = got->d;
  const Strategy& s = got->s;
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
    fill(ip, d, step, 0, 0, [&](L w, L zr) { return flexible_loss(w, zr, d.SOFIP, d.ERSEFF, sn); });
  } else {
    ip.initial = d.PIRIP;
    ip.terminal = d.PTRIP;
    ip.structure = ip.required = d.THPCC;
    const RigidTerms t{d.ZRSTAG, d.SORIP, d.PIRIP, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.THPCC};
    fill(ip, d, step, 0, 0, [&](L w, L zr) { return rigid_loss(w, with_zr(t, zr)); });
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
    fill_flexible_overlay(o1, d, step, {d.THFOV1, d.FRLOV1, d.SNXEFF, d.SNOV1, d.SNY1}, d.W18IP, d.ENLSIP);
  } else {
    o1.end = d.PERIOD;
    o1.initial = d.PIROV;
    o1.terminal = d.PTROV;
    real SGK = d.EFFK, D = d.THROV1, computed = d.DY1;
    if (!s.rigid) {
      // The flexible layers as the subbase of the new slab.
      real TH1EFF = d.TH(1);
      for (integer i = 2; i <= d.NLAY; ++i)
        if (d.E(1) != 0) TH1EFF = store(ext{d.TH(i)} * d.E(i) / d.E(1) + TH1EFF);
      SGK = COMPK(d.E(1), TH1EFF, d.ERSEFF);
    } else {
      // The overlay slab combined with the effective existing slab.
      const L B = d.BCOV > 0 ? L{d.BCOV} : 1;
      D = static_cast<real>(std::pow(std::pow(L{d.THROV1}, B) + L{d.FRLOV1} * std::pow(L{d.DXEFF}, B), 1 / B));
      const L base = std::pow(L{d.DY1}, B) - L{d.FRLOV1} * std::pow(L{d.DXEFF}, B);
      computed = base > 0 ? static_cast<real>(std::pow(base, 1 / B)) : 0;
    }
    o1.structure = D;
    o1.required = d.DY1;
    o1.raised_to_minimum = d.THROV1 > computed * (1 + 1e-5f) + 1e-5f;
    const RigidTerms t{d.ZRSTAG, d.SOROV, d.PIROV, d.SCOV, d.CDOV, d.AJOV, d.ECOV, SGK, D};
    fill(o1, d, step, d.W18IP, d.ENLSIP, [&](L w, L zr) { return rigid_loss(w, with_zr(t, zr)); });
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
  fill_flexible_overlay(o2, d, step, {d.THFOV2, d.FRLOV2, d.SNXOEF, d.SNOV2, d.SNY2}, esal_before, env_before);
  h.stages.push_back(std::move(o2));
  return h;
}

CashFlows cash_flows(const Problem& problem) {
  CashFlows c;
  const Result r = solve(problem);
  c.status = r.status;
  c.message = r.message;
  c.analysis_period = r.analysis_period;
  c.total = r.costs.total;
  if (r.status != Status::Ok) return c;
  auto got = solved(problem);
  if (!got) return c;
  c.discount_rate = got->d.DISRAT;
  std::vector<CostFlow> flows;
  LCCOST(got->d, got->s, &flows);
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
  c.total = got->d.TNPV;
  return c;
}

}  // namespace tolvan::engine
