// A whole problem inside one process: DRIVER from the input data file in
// memory to the report, summary and trace in memory.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "run/driver.h"

namespace tolvan::bench {
namespace {

// The units are set up once and emptied before every problem.
void BM_DRIVER(benchmark::State& st, Shape s) {
  MemoryRun run = memory_run(s);
  for (auto _ : st) {
    run.rewind();
    DesignRecord d = run_record();
    DRIVER(d, run.io);
    benchmark::DoNotOptimize(d);
  }
  st.counters["out_bytes"] = static_cast<double>(run.bytes_written());
}
TOLVAN_BENCH_SHAPES(BM_DRIVER);

// The same with the units made anew for every problem, as a run makes them.
void BM_DRIVER_new_units(benchmark::State& st, Shape s) {
  std::size_t bytes = 0;
  for (auto _ : st) {
    MemoryRun run = memory_run(s);
    DesignRecord d = run_record();
    DRIVER(d, run.io);
    bytes = run.bytes_written();
    benchmark::DoNotOptimize(d);
  }
  st.counters["out_bytes"] = static_cast<double>(bytes);
}
TOLVAN_BENCH_SHAPES(BM_DRIVER_new_units);

}  // namespace
}  // namespace tolvan::bench
