#!/usr/bin/env python3
"""The least-cost strategy of the README's example, from Python, and a
Monte Carlo of its total net present value.

    python3 examples/python/least_cost.py [FLEXOV.DAT] [--plot histogram.png]

How long should the initial pavement of examples/flexible-overlay/FLEXOV.DAT
serve before its first overlay? Every initial period PPFIP from 5 years to
the analysis period and, for each, every first overlay period PPFOV1 from 5
years to what is left (what is left itself when less than 5 years are left;
no overlay when the initial pavement serves the whole period) is a candidate:
the same 71 candidates as `tolvan optimise FLEXOV.DAT`, solved at once with
tolvan.solve_many, the cheapest acceptable one winning (solved, without an
unacceptable finding of the engineering review; ties to the thinner
structure). Then 2,000 samples of the winner with the
reliability and the roadbed moduli drawn, and their histogram (with
matplotlib, when it is installed).
"""
import argparse
import pathlib

import numpy

import tolvan

HERE = pathlib.Path(__file__).resolve().parent


def candidates(base):
    """(PPFIP, PPFOV1 or None, problem) for every strategy."""
    period = int(base["PERIOD"])
    out = []
    for initial in range(5, period + 1):
        p = base.copy()
        p["PPFIP"] = initial
        left = period - initial
        if left == 0:
            out.append((initial, None, p))
            continue
        for overlay in (range(5, left + 1) if left >= 5 else [left]):
            q = p.copy()
            q["PPFOV1"] = overlay
            out.append((initial, overlay, q))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("input", nargs="?", default=str(HERE.parent / "flexible-overlay" / "FLEXOV.DAT"))
    ap.add_argument("--plot", help="write the histogram to this picture (needs matplotlib)")
    ap.add_argument("--samples", type=int, default=2000)
    args = ap.parse_args()

    base = tolvan.Problem.from_file(args.input)
    plans = candidates(base)
    results = tolvan.solve_many([p for _, _, p in plans])

    def key(i):
        r = results[i]
        structure = sum(l.thickness for l in r.layers) + r.slab_thickness + r.subbase_thickness
        return (r.costs.total, structure, sum(o.thickness for o in r.overlays), i)

    # Only an acceptable design is ranked: solved, and no unacceptable finding
    # of the engineering review (a layer thinner than nothing, a stage that
    # does not serve its period, ...).
    ranked = sorted((i for i, r in enumerate(results) if r.acceptable), key=key)
    failed = sum(r.status != "ok" for r in results)
    print(f"{args.input}: {len(plans)} candidates, {len(plans) - failed} solved, {failed} failed")
    if not ranked:
        print("no candidate is acceptable")
        return 2
    initial, overlay, best = plans[ranked[0]]
    r = results[ranked[0]]
    strategy = f"PPFIP = {initial}" + (f", PPFOV1 = {overlay}" if overlay is not None else " (no overlay)")
    print(f"least total net present value: {strategy} (candidate {ranked[0] + 1})")
    print(f"  total net present value {r.costs.total:.2f} $/SY, initial construction "
          f"{r.costs.initial_construction:.2f} $/SY")
    parts = [f"layer {k + 1} ({l.description.strip()}) {l.thickness:.2f} in." for k, l in enumerate(r.layers)]
    parts += [f"overlay {k + 1} ({o.type.strip()}) {o.thickness:.2f} in. in year {o.year_placed:g}"
              for k, o in enumerate(r.overlays)]
    print("  " + ", ".join(parts))
    given = base.solve()
    print(f"as given: total net present value {given.costs.total:.2f} $/SY "
          f"({given.costs.total - r.costs.total:.2f} $/SY more)")

    # The winner under uncertain reliability and roadbed support.
    samples = tolvan.monte_carlo(best, samples=args.samples, seed=1, frame=False,
                                 dist={"RELIAB": ("normal", 90, 3), "RMOD": ("lognormal", 1, 0.15)})
    # Over the acceptable samples, as tolvan sweep's summary: solved, without
    # an unacceptable finding ("ok", or "review" with findings to look at).
    acceptable = numpy.isin(samples["status"], ["ok", "review"])
    tnpv = samples["total net present value ($/SY)"][acceptable]
    p5, p50, p95 = numpy.percentile(tnpv, [5, 50, 95])
    print(f"{len(tnpv)} acceptable of {args.samples} samples of the winner: total net present value 5% {p5:.2f}, "
          f"50% {p50:.2f}, 95% {p95:.2f} $/SY")
    if args.plot:
        try:
            import matplotlib
            matplotlib.use("Agg")
            import matplotlib.pyplot as plt
        except ImportError:
            print("matplotlib is not installed: no histogram drawn")
            return 0
        fig, ax = plt.subplots(figsize=(7, 4))
        ax.hist(tnpv, bins=40)
        for q, label in ((p5, "5%"), (p50, "50%"), (p95, "95%")):
            ax.axvline(q, color="black", linestyle="--", linewidth=1)
            ax.text(q, ax.get_ylim()[1] * 0.95, label, ha="center")
        ax.set_xlabel("total net present value ($/SY)")
        ax.set_ylabel("samples")
        ax.set_title(f"{strategy}: {len(tnpv)} samples")
        fig.tight_layout()
        fig.savefig(args.plot)
        print(f"wrote {args.plot}")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
