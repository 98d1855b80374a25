// The design routines, each on the record that the steps before it leave in
// a run of an example problem, with its output in memory units that are
// emptied before every pass.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "cost/cost.h"
#include "flexible/flexible.h"
#include "input/readin.h"
#include "output/resout.h"
#include "rigid/rigid.h"

namespace tolvan::bench {
namespace {

template <class Step>
void run_step(benchmark::State& st, Shape s, const DesignRecord& start, Step&& step) {
  MemoryRun run = memory_run(s);
  for (auto _ : st) {
    run.rewind();
    DesignRecord d = start;
    step(d, run.io);
    benchmark::DoNotOptimize(d);
  }
  st.counters["out_bytes"] = static_cast<double>(run.bytes_written());
}

void BM_MREFF(benchmark::State& st) {  // twelve seasons
  run_step(st, Shape::Flexible, state_after(Shape::Flexible, Upto::Read), MREFF);
}
BENCHMARK(BM_MREFF);

void BM_FLXDES(benchmark::State& st) {  // three open layers
  run_step(st, Shape::Flexible, state_after(Shape::Flexible, Upto::Read),
           [](DesignRecord& d, rec::Units& io) { FLXDES(d, io); });
}
BENCHMARK(BM_FLXDES);

void BM_FLXOV1(benchmark::State& st) {
  run_step(st, Shape::FlexibleOverlay, state_after(Shape::FlexibleOverlay, Upto::Initial),
           [](DesignRecord& d, rec::Units& io) {
             FlexOverlayCarry carry;
             FLXOV1(d, io, carry);
           });
}
BENCHMARK(BM_FLXOV1);

void BM_FLXOV2(benchmark::State& st) {
  real enlso1 = 0;
  const DesignRecord start = state_after(Shape::FlexibleOverlay, Upto::Overlay1, &enlso1);
  run_step(st, Shape::FlexibleOverlay, start, [enlso1](DesignRecord& d, rec::Units& io) {
    FlexOverlayCarry carry;
    carry.ENLSO1 = enlso1;
    FLXOV2(d, io, carry);
  });
}
BENCHMARK(BM_FLXOV2);

void BM_RIGDES(benchmark::State& st) {
  run_step(st, Shape::Rigid, state_after(Shape::Rigid, Upto::Read),
           [](DesignRecord& d, rec::Units& io) { RIGDES(d, io); });
}
BENCHMARK(BM_RIGDES);

void BM_RIGOV(benchmark::State& st) {  // bonded overlay on the rigid pavement
  run_step(st, Shape::RigidOverlay, state_after(Shape::RigidOverlay, Upto::Initial), RIGOV);
}
BENCHMARK(BM_RIGOV);

void BM_LCCOST(benchmark::State& st, Shape s) {
  const DesignRecord start = state_after(s, Upto::Designs);
  for (auto _ : st) {
    DesignRecord d = start;
    LCCOST(d);
    benchmark::DoNotOptimize(d);
  }
}
TOLVAN_BENCH_SHAPES(BM_LCCOST);

void BM_RESOUT(benchmark::State& st, Shape s) {
  DesignRecord start = state_after(s, Upto::Costs);
  run_step(st, s, start, [](DesignRecord& d, rec::Units& io) { RESOUT(d, io); });
}
TOLVAN_BENCH_SHAPES(BM_RESOUT);

// Reading and echoing the whole input data file.
void BM_READIN(benchmark::State& st, Shape s) {
  run_step(st, s, run_record(), READIN);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * input_of(s).size()));
}
TOLVAN_BENCH_SHAPES(BM_READIN);

}  // namespace
}  // namespace tolvan::bench
