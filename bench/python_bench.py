#!/usr/bin/env python3
"""The Python module against the C++ it wraps, on the same problems.

    /usr/bin/python3 bench/python_bench.py BUILD [COUNT] [THREADS]

BUILD is a build folder configured with -DTOLVAN_BENCH=ON (its targets
tolvan_random_problems, tolvan_pool_solve and tolvan_python built). COUNT
random problems of every shape (default 100000, written by
tolvan_random_problems, the generator of the companion's tests) are solved

  * by tolvan_pool_solve: engine::solve on the companion's pool, THREADS
    workers (default 8), the problems read before the clock starts;
  * by tolvan.solve_many(problems, threads=THREADS), the problems read into
    tolvan.Problem objects before the clock starts; the clock stops when the
    results are back in Python (a tolvan.Results sequence).

and then one problem (the first that designs a pavement and solves) is
solved again and again: engine::solve
in C++ and p.solve() from Python, each per call. Last, a Monte Carlo of
MC_SAMPLES (100000) samples of examples/flexible-overlay with the four draws
of bench/sweep_bench.sh, side by side: the whole command `tolvan sweep
--samples MC_SAMPLES -j THREADS` (BUILD/tolvan, samples.csv, summary.csv and
histogram.svg written) against tolvan.monte_carlo(..., threads=THREADS)
from the call to the table in Python's hands (a structured array, or a
DataFrame when pandas is installed). Each figure is the best of REPEATS (3)
runs, taken by turns. Prints the times and the ratios.

    MC_ONLY=1 /usr/bin/python3 bench/python_bench.py BUILD   # the Monte Carlo alone
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import time


def best(fn, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def solve_each(p, n):
    for _ in range(n):
        p.solve()


def total_each(p, n):
    for _ in range(n):
        p.solve().costs.total


MC_DIST = {"RELIAB": "normal(90,2)", "ESAL0": "lognormal(500000,0.3)", "RMOD": "triangular(0.7,1,1.2)",
           "DISRAT": "uniform(2,6)"}


def monte_carlo(build, tolvan, samples, threads, repeats):
    """The command and the module on the same Monte Carlo, by turns."""
    root = pathlib.Path(__file__).resolve().parent.parent
    problem = root / "examples/flexible-overlay/FLEXOV.DAT"
    p = tolvan.Problem.from_file(problem)
    args = [build / "tolvan", "sweep", problem, "--samples", str(samples), "--seed", "1", "-j", str(threads), "-q"]
    for k, v in MC_DIST.items():
        args += ["--dist", k + "=" + v]
    command, module = [], []
    with tempfile.TemporaryDirectory() as scratch:
        for _ in range(repeats):
            start = time.perf_counter()
            subprocess.run(args + ["-o", pathlib.Path(scratch) / "mc"], check=True, stdout=subprocess.DEVNULL)
            command.append(time.perf_counter() - start)
            start = time.perf_counter()
            table = tolvan.monte_carlo(p, samples, MC_DIST, seed=1, threads=threads)
            module.append(time.perf_counter() - start)
            rows = len(table)
            del table
    c, m = min(command), min(module)
    print(f"Monte Carlo of {samples} samples of {problem.name}, {threads} threads, best of {repeats}:")
    print(f"  {'tolvan sweep --samples %d -j %d' % (samples, threads):38} {c:8.3f} s")
    print(f"  tolvan.monte_carlo                     {m:8.3f} s   ratio {m / c:.2f} ({rows} rows)")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 1
    build = pathlib.Path(sys.argv[1]).resolve()
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    threads = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    repeats = 3
    sys.path.insert(0, str(build / "python"))
    import tolvan

    mc_samples = int(os.environ.get("MC_SAMPLES", "100000"))
    if os.environ.get("MC_ONLY"):
        monte_carlo(build, tolvan, mc_samples, threads, repeats)
        return 0

    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch) / "problems"
        subprocess.run([build / "bench/tolvan_random_problems", str(count), "7", folder], check=True)
        files = sorted(folder.glob("*.DAT"))
        problems = [tolvan.Problem.read(f.read_bytes(), f.name) for f in files]

        singles = 20000
        first = None
        cpp_pool, cpp_single, py_pool, py_single, py_attrs = [], [], [], [], []
        # C++ and Python by turns, so that a busy machine slows both alike;
        # the best of each.
        for _ in range(repeats):
            out = subprocess.run([build / "bench/tolvan_pool_solve", folder, str(threads), str(singles)],
                                 check=True, capture_output=True, text=True).stdout.split("\n")
            cpp_pool.append(float(out[0].split()[1]))
            cpp_single.append(float(out[1].split()[1]))
            one = int(out[1].split()[2])
            first = problems[one]
            start = time.perf_counter()
            results = tolvan.solve_many(problems, threads=threads)
            py_pool.append(time.perf_counter() - start)
            # Each result dropped at once, as the C++ loop drops its own.
            py_single.append(best(lambda: solve_each(first, singles), 1) / singles)
            py_attrs.append(best(lambda: total_each(first, singles), 1) / singles)
            failed = sum(r.status != "ok" for r in results)
            del results
        cpp_pool, cpp_single, py_pool, py_single, py_attrs = map(min, (cpp_pool, cpp_single, py_pool, py_single,
                                                                        py_attrs))

    print(f"{count} random problems ({failed} failures as values), {threads} threads, best of {repeats}:")
    print(f"  C++ pool (engine::solve on run_pool)   {cpp_pool:8.3f} s")
    print(f"  tolvan.solve_many                      {py_pool:8.3f} s   ratio {py_pool / cpp_pool:.2f}")
    print(f"one problem ({files[one].name}, {first.shape}) solved {singles} times on one thread:")
    print(f"  C++ engine::solve                      {cpp_single * 1e6:8.2f} us")
    print(f"  p.solve()                              {py_single * 1e6:8.2f} us   overhead "
          f"{(py_single - cpp_single) * 1e6:.2f} us ({py_single / cpp_single:.2f}x)")
    print(f"  p.solve().costs.total                  {py_attrs * 1e6:8.2f} us")
    monte_carlo(build, tolvan, mc_samples, threads, repeats)
    return 0


if __name__ == "__main__":
    sys.exit(main())
