#pragma once
// The example problems of examples/, loaded once, and the record states that
// the design benchmarks start from: each design is timed on the record as the
// steps before it leave it in a real run.

#include <string>

#include "design/record.h"
#include "run/memory_run.h"

namespace tolvan::bench {

// The five problem shapes of examples/.
enum class Shape { Analysis, Flexible, FlexibleOverlay, Rigid, RigidOverlay };

// Registers a benchmark taking a Shape once for each of the five shapes.
#define TOLVAN_BENCH_SHAPES(fn)                                  \
  BENCHMARK_CAPTURE(fn, analysis, ::tolvan::bench::Shape::Analysis);           \
  BENCHMARK_CAPTURE(fn, flexible, ::tolvan::bench::Shape::Flexible);           \
  BENCHMARK_CAPTURE(fn, flexible_overlay, ::tolvan::bench::Shape::FlexibleOverlay); \
  BENCHMARK_CAPTURE(fn, rigid, ::tolvan::bench::Shape::Rigid);                 \
  BENCHMARK_CAPTURE(fn, rigid_overlay, ::tolvan::bench::Shape::RigidOverlay)

// The bytes of the input data file that the example's name file names.
const std::string& input_of(Shape s);
const char* directory_of(Shape s);

// The units of a run in memory with the example's input on unit 5.
MemoryRun memory_run(Shape s);

// How far a record has gone through the steps of a problem.
enum class Upto { Read, Initial, Overlay1, Designs, Costs };

// The record of the example after the steps up to `upto`; `carry_enlso1`
// receives what the first flexible overlay hands to the second.
DesignRecord state_after(Shape s, Upto upto, real* carry_enlso1 = nullptr);

}  // namespace tolvan::bench
