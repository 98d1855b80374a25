// The shared design equations, each on the values it meets in the example
// problems.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "cost/cost.h"
#include "equations/equations.h"

namespace tolvan::bench {
namespace {

// Built on the first call and shared by the benchmarks below, which fetch it before their timed
// loops so that reading and designing are not measured. It is const: a benchmark that needs other
// values changes a copy.
const DesignRecord& flexible() {
  static const DesignRecord d = state_after(Shape::Flexible, Upto::Initial);
  return d;
}
// Taken after both overlay steps, so the fields hold what the last design left, not just the
// input.
const DesignRecord& flexible_overlay() {
  static const DesignRecord d = state_after(Shape::FlexibleOverlay, Upto::Designs);
  return d;
}
const DesignRecord& rigid() {
  static const DesignRecord d = state_after(Shape::Rigid, Upto::Initial);
  return d;
}

void BM_W18CUM_compound(benchmark::State& st) {
  const DesignRecord& d = flexible_overlay();  // 2 percent compound growth
  for (auto _ : st) benchmark::DoNotOptimize(W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), d.PPFIP));
}
BENCHMARK(BM_W18CUM_compound);

void BM_W18CUM_simple(benchmark::State& st) {
  // A copy, because the changed code must not reach the shared record that other benchmarks read.
  // All other arguments match the compound case, so the two timings differ only by the growth
  // code.
  DesignRecord d = flexible_overlay();
  d.CODE(4) = Text<1>::from("S");
  for (auto _ : st) benchmark::DoNotOptimize(W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), d.PPFIP));
}
BENCHMARK(BM_W18CUM_simple);

void BM_ZRCALC(benchmark::State& st) {
  const real R = flexible().RELIAB;
  for (auto _ : st) benchmark::DoNotOptimize(ZRCALC(R));
}
BENCHMARK(BM_ZRCALC);

void BM_ENVLOS(benchmark::State& st) {
  const DesignRecord& d = flexible_overlay();  // swelling and frost heave
  for (auto _ : st) benchmark::DoNotOptimize(ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, d.PERIOD));
}
BENCHMARK(BM_ENVLOS);

void BM_SNFW18(benchmark::State& st) {
  const DesignRecord& d = flexible();
  // Widening the first operand keeps both subtractions in extended precision, and store rounds
  // once to 32 bits at the end. With 4.5, 2.5 and 0.3 the result is 1.7.
  const real dpsi = store((ext{d.PIFIP} - d.PTFIP) - d.ENLSIP);
  for (auto _ : st) benchmark::DoNotOptimize(SNFW18(d.ZRSTAG, d.SOFIP, dpsi, d.ERSEFF, d.W18IP));
}
BENCHMARK(BM_SNFW18);

void BM_W18FSN(benchmark::State& st) {
  const DesignRecord& d = flexible();
  const real dpsi = store((ext{d.PIFIP} - d.PTFIP) - d.ENLSIP);
  // Same leading arguments as SNFW18, but the last is the SNTOP entry at index NLAY instead of
  // W18IP.
  for (auto _ : st)
    benchmark::DoNotOptimize(W18FSN(d.ZRSTAG, d.SOFIP, dpsi, d.ERSEFF, d.SNTOP(d.NLAY)));
}
BENCHMARK(BM_W18FSN);

void BM_THMIN(benchmark::State& st) {
  const real W18 = flexible().W18IP;
  for (auto _ : st) benchmark::DoNotOptimize(THMIN(W18));
}
BENCHMARK(BM_THMIN);

void BM_DRIGID(benchmark::State& st) {
  const DesignRecord& d = rigid();
  // Here the loss is added to PTRIP, whereas the flexible benchmarks subtract it from the
  // difference. With 2.5 and 0.3, PT is 2.8, and PIRIP is passed separately.
  const real PT = store(ext{d.PTRIP} + d.ENLSIP);
  for (auto _ : st)
    benchmark::DoNotOptimize(DRIGID(d.ZRSTAG, d.SORIP, d.PIRIP, PT, d.SC, d.CD, d.AJ, d.EC, d.EFFK,
                                    d.W18IP, 10.0f));
}
BENCHMARK(BM_DRIGID);

void BM_WRIGID(benchmark::State& st) {
  const DesignRecord& d = rigid();
  const real PT = store(ext{d.PTRIP} + d.ENLSIP);
  for (auto _ : st)
    benchmark::DoNotOptimize(
        WRIGID(d.ZRSTAG, d.SORIP, d.PIRIP, PT, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.THPCC));
}
BENCHMARK(BM_WRIGID);

void BM_COMPK(benchmark::State& st) {
  const DesignRecord& d = rigid();
  // Takes a single modulus, the entry at index 1, while KEFF below receives the whole RMOD array.
  for (auto _ : st) benchmark::DoNotOptimize(COMPK(d.ESB, d.THSB, d.RMOD(1)));
}
BENCHMARK(BM_COMPK);

void BM_KEFF(benchmark::State& st) {  // twelve seasons
  const DesignRecord& d = rigid();
  for (auto _ : st) benchmark::DoNotOptimize(KEFF(d.RMOD, d.ESB, d.THSB, d.EC, d.PTRIP, d.THPCC));
}
BENCHMARK(BM_KEFF);

void BM_KLOS(benchmark::State& st) {
  // Sets ALS to 1 on a private copy, so KLOS is timed with that value whatever the example holds.
  const DesignRecord start = [] {
    DesignRecord d = rigid();
    d.ALS = 1.0f;
    return d;
  }();
  DesignRecord d = start;
  for (auto _ : st) {
    // The next line overwrites EFFK with the result, so it is restored first. Otherwise each pass
    // would start from the previous pass's output and the input would drift with the iteration
    // count.
    d.EFFK = start.EFFK;
    d.EFFK = KLOS(d.EFFK, d.ALS);
    benchmark::DoNotOptimize(d.EFFK);
  }
}
BENCHMARK(BM_KLOS);

void BM_CXFAC(benchmark::State& st) {
  const real RL = flexible_overlay().RLX1;
  for (auto _ : st) benchmark::DoNotOptimize(CXFAC(RL));
}
BENCHMARK(BM_CXFAC);

void BM_FRLFAC(benchmark::State& st) {
  const DesignRecord& d = flexible_overlay();
  for (auto _ : st) benchmark::DoNotOptimize(FRLFAC(d.RLX1, d.RLY1));
}
BENCHMARK(BM_FRLFAC);

void BM_PWORTH(benchmark::State& st) {
  const DesignRecord& d = flexible_overlay();
  for (auto _ : st) benchmark::DoNotOptimize(PWORTH(1000.0f, d.PPFIP, d.DISRAT));
}
BENCHMARK(BM_PWORTH);

}  // namespace
}  // namespace tolvan::bench
