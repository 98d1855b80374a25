"""The TOLVAN pavement design engine in Python.

    import tolvan
    p = tolvan.Problem.from_file("examples/flexible/FLEX.DAT")
    p["RELIAB"] = 99                 # any input by its name, written into its columns
    r = p.solve()                    # designs, overlays, the ten costs, the review
    r.status, r.layers[0].thickness, r.costs.total, r.findings, r.acceptable

A problem solves to exactly what TOLVAN1A gives on its input data file.
Failures of a problem are values (``result.status``, ``result.message``);
bad names and values raise :class:`InputError` with the engine's message.

Many problems at once: :func:`solve_many` (all cores, in order; its
``Results.table()`` the columns of ``tolvan run``'s table), :func:`sweep` (a
grid of one or two inputs, the rows of ``tolvan sweep``'s sweep.csv),
:func:`monte_carlo` (the rows of its samples.csv; the same seed gives the
same samples) and :func:`optimise` (the least-cost design of ``tolvan
optimise``, its candidates.csv). Each is the study the command runs, on all
cores with the GIL released; the numbers reach the tables as numbers. The
tables are NumPy structured arrays, or pandas DataFrames when pandas is
installed and ``frame`` is not False.
"""

import numpy  # noqa: F401  (imported with the module, never first inside a call)

from ._tolvan import (  # noqa: F401
    Costs,
    Finding,
    InputError,
    Layer,
    Overlay,
    Problem,
    Result,
    Results,
    Texts,
    __version__,
    finding_codes,
    named_inputs,
    solve_many,
    template_shapes,
)
from . import _tolvan

for _cls in (Costs, Finding, InputError, Layer, Overlay, Problem, Result, Results, Texts):
    _cls.__module__ = __name__
del _cls

__all__ = [
    "Costs", "Finding", "InputError", "Layer", "Overlay", "Problem", "Result", "Results", "Texts",
    "Optimum", "__version__", "finding_codes", "monte_carlo", "named_inputs", "network", "optimise", "solve_many",
    "sweep",
    "template_shapes",
]


def _pandas(frame):
    """pandas when the tables are to be DataFrames (frame=True, or None with
    pandas installed), else None."""
    if frame is False:
        return None
    try:
        import pandas
    except ImportError:
        if frame:
            raise
        return None
    return pandas


def _as_array(frame):
    return _pandas(frame) is None


def _table(columns, frame):
    """The rows as the module gives them (a structured array, or columns of
    (name, is_text, values)) as a DataFrame or a structured array."""
    if isinstance(columns, numpy.ndarray):
        return columns
    pandas = _pandas(frame)
    if pandas is not None:
        return pandas.DataFrame({name: values for name, _, values in columns})
    fields = []
    for name, text, values in columns:
        if text:
            width = max([len(v) for v in values] + [1])
            fields.append((name, "U%d" % width))
        else:
            fields.append((name, "f8"))
    n = len(columns[0][2]) if columns else 0
    table = numpy.empty(n, dtype=fields)
    for name, _, values in columns:
        table[name] = values
    return table


def _problems(problems):
    return [problems] if isinstance(problems, Problem) else list(problems)


def _results_table(self, frame=None, units=None):
    """The results as one table: the columns of ``tolvan run``'s CSV table
    (input, problem, shape, status, message, findings, the layers, slab,
    subbase, overlays and the ten costs), one row a problem in order; a
    DataFrame or a structured array as for sweep(). In the units the problems
    are written in unless ``units`` ("customary" or "si") says otherwise, as
    ``tolvan run`` decides without ``--units`` (SI when every problem is
    written in SI, customary otherwise); units="si" as ``tolvan run --units
    si`` writes it."""
    return _table(_tolvan._results_columns(self, units, _as_array(frame)), frame)


Results.table = _results_table


def sweep(problem, vary, threads=0, frame=None, units=None):
    """The designs and costs over a grid of one or two inputs: the rows of
    ``tolvan sweep``'s sweep.csv.

    ``problem`` is one Problem, or a list of alternatives each swept over the
    same grid (variant 1 of every alternative, then variant 2, ...; an input
    one of them does not have is left out of that one).

    ``vary`` maps an input's name (or ``"RMOD"``, a factor on the roadbed
    modulus of every season the problem uses) to its values: a sequence of
    numbers, or a text ``"FROM:TO:COUNT"`` or ``"v1,v2,..."`` as ``--vary``
    takes it. Two inputs make a grid, the first outermost. Every value is
    checked against its columns before anything is solved (InputError or
    RuntimeError with the command's message).

    The columns are those of sweep.csv: the varied inputs as the columns store
    them, then input, problem, shape, status, message, the layers, slab,
    subbase, overlays and the ten costs. Number columns are float64 (NaN where
    the variant has no such value), the others text. A pandas DataFrame when
    pandas is importable (frame=None) or frame=True; a NumPy structured array
    when frame=False or pandas is missing. The columns are in the units the
    problems are written in unless ``units`` ("customary" or "si") says
    otherwise, as ``tolvan sweep`` decides without ``--units`` (SI when every
    problem is written in SI, customary otherwise). In SI they are those of
    ``tolvan sweep --units si``: each column with a unit named for
    its SI unit ("layer1 thickness (mm)", "... ($/m²)") and holding the
    customary figures converted; of a problem typed in SI, the varied values
    as given and the thicknesses its columns hold as typed (150, not
    150.0124), as the command writes them. The values of ``vary`` are in the
    units the problem is written in (SI for a TOML problem written in SI).
    """
    return _table(_tolvan._sweep_columns(_problems(problem), dict(vary), threads, units, _as_array(frame)), frame)


def monte_carlo(problems, samples, dist, seed=1, threads=0, frame=None, units=None, summary=False):
    """A Monte Carlo of drawn inputs: the rows of ``tolvan sweep``'s
    samples.csv, for the same seed the same samples.

    ``problems`` is one Problem or a list of alternatives that share the same
    draws (an input one alternative does not have is drawn all the same and
    left out of it). ``dist`` maps an input's name (or ``"RMOD"``) to its
    distribution, a text as ``--dist`` takes it (``"normal(95,2)"``,
    ``"lognormal(median,sd_of_ln)"``, ``"uniform(lo,hi)"``,
    ``"triangular(lo,mode,hi)"``) or a tuple ``("normal", 95, 2)``; several
    are independent and drawn in the order given. A name ending in ``*``
    (``"ESAL0*"``) is a relative draw, a factor on each problem's own value,
    as ``--dist 'ESAL0*=...'``.

    The rows: sample 1 of every alternative, then sample 2, ...; the columns
    those of samples.csv (sample, the drawn inputs as stored, then the result
    columns). A pandas DataFrame or a NumPy structured array as for sweep(),
    and ``units`` as for sweep() (by default those the problems are written
    in). With summary=True a pair: the samples and
    the rows of summary.csv (the statistics of every output of each
    alternative over its acceptable samples, the shares of failures and of
    the lowest cost).
    """
    samples_columns, summary_columns = _tolvan._monte_carlo_columns(
        _problems(problems), samples, seed, dict(dist), threads, units, _as_array(frame))
    table = _table(samples_columns, frame)
    return (table, _table(summary_columns, frame)) if summary else table


class Optimum:
    """The least-cost design of :func:`optimise`, as ``tolvan optimise``
    finds it.

    ``candidates``: the rows of candidates.csv (rank, candidate, the varied
    inputs, the result columns), best first, the unranked and failed last;
    ``candidate``: the winner's number (None when no candidate can be
    ranked); ``values``: the winning values by name; ``problem``: the
    winner's problem (best.DAT); ``result``: its Result; ``given``: the
    Result of the problem as given and ``given_line`` how it compares;
    ``plan``, ``objective``, ``done``, ``failed`` and ``unranked`` (solved
    but unacceptable or outside the bounds).
    """

    def __init__(self, d, frame):
        self.candidates = _table(d["columns"], frame)
        for key in ("plan", "objective", "done", "failed", "unranked", "given", "given_line", "candidate",
                    "values", "problem", "result"):
            setattr(self, key, d[key])

    def __repr__(self):
        if self.candidate is None:
            return "<tolvan.Optimum: no candidate ranked of %d>" % self.done
        return "<tolvan.Optimum: candidate %d of %d, %s>" % (
            self.candidate, self.done, ", ".join("%s = %s" % kv for kv in self.values.items()))


def optimise(problem, vary=None, objective="total", min=(), max=(), threads=0, frame=None, units=None):
    """The least-cost design, as ``tolvan optimise`` finds it: every
    combination of the varied inputs (``vary`` as for sweep(), any number of
    them) or, without ``vary``, every strategy of the initial pavement's and
    the first overlay's performance periods, solved and ranked by
    ``objective`` ("total": the total net present value, or "initial": the
    initial construction cost). ``min`` and ``max`` are bounds as
    ``--min``/``--max`` take them ("TH(1)=3"; in mm when the results are in
    SI). The candidates, bounds and results are in the units the problem is
    written in unless ``units`` ("customary" or "si") says otherwise, as
    ``tolvan optimise`` decides without ``--units``. A candidate the
    engineering review finds unacceptable, or outside the bounds, is never
    ranked. Gives an :class:`Optimum`.
    """
    d = _tolvan._optimise(problem, None if vary is None else dict(vary), objective, list(min), list(max),
                          threads, units, _as_array(frame))
    return Optimum(d, frame)


def network(sections, alternatives, threads=0, frame=None, units=None, ignore=()):
    """A network of sections: each section designed as each alternative with
    the section's values, the rows of ``tolvan network``'s sections.csv.

    ``sections`` is a pandas DataFrame or a list of dicts, one a section, with
    a column ``id`` and the others named by any name an input has (``aadt``,
    ``truck_percent``, ``RELIAB``, ``RMOD(3)``, ``layer[2].e``,
    ``section_length``, ``directions``), the values in each alternative's own
    units; a missing value, None or NaN keeps the alternative's own.
    ``alternatives`` is a list of Problems (named by their file names without
    the extension) or a dict of name to Problem. Columns that are no input
    are named in ``ignore``. The chosen alternative of a section is the one of
    lowest equivalent uniform annual cost among the acceptable ones. A
    section whose values do not read or fit fails in its row; a column that
    names no input raises RuntimeError before anything is solved.

    ``units``: "customary" or "si" for the results; by default those the
    alternatives are written in, as ``tolvan network`` decides without
    ``--units`` (SI when every one is written in SI, customary otherwise). A DataFrame or a structured array as for sweep().
    """
    import math
    import os
    if hasattr(sections, "to_dict"):
        sections = sections.to_dict("records")
    columns = []
    for row in sections:
        for key in row:
            if key not in columns:
                columns.append(key)

    def cell(v):
        if v is None or (isinstance(v, float) and math.isnan(v)):
            return None
        return v if isinstance(v, str) else repr(v) if isinstance(v, float) else str(v)

    rows = [[cell(row.get(c)) for c in columns] for row in sections]
    if isinstance(alternatives, dict):
        pairs = list(alternatives.items())
    else:
        pairs = [(os.path.splitext(p.file_name)[0], p) for p in alternatives]
    columns = [str(c) for c in columns]
    return _table(_tolvan._network_columns(columns, rows, pairs, threads, units or "", list(ignore),
                                          _as_array(frame)), frame)
