"""The TOLVAN pavement design engine in Python.

    import tolvan
    p = tolvan.Problem.from_file("examples/flexible/FLEX.DAT")
    p["RELIAB"] = 99                 # any input by its name, written into its columns
    r = p.solve()                    # designs, overlays, the ten costs, the review
    r.status, r.layers[0].thickness, r.costs.total, r.findings, r.acceptable

A problem solves to exactly what TOLVAN1A gives on its input data file.
Failures of a problem are values (``result.status``, ``result.message``);
bad names and values raise :class:`InputError` with the engine's message.

Many problems at once: :func:`solve_many` (all cores, in order),
:func:`sweep` (a grid of one or two inputs, the rows of ``tolvan sweep``'s
sweep.csv) and :func:`monte_carlo` (the rows of its samples.csv; the same
seed gives the same samples). The tables are NumPy structured arrays, or
pandas DataFrames when pandas is installed and ``frame`` is not False.
"""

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
    "__version__", "finding_codes", "monte_carlo", "named_inputs", "network", "solve_many", "sweep",
    "template_shapes",
]


def _table(columns, frame):
    """The columns (name, is_text, values) as a DataFrame or a structured array."""
    if frame is not False:
        try:
            import pandas
        except ImportError:
            if frame:
                raise
        else:
            return pandas.DataFrame({name: values for name, _, values in columns})
    import numpy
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


def sweep(problem, vary, threads=0, frame=None, units="customary"):
    """The designs and costs over a grid of one or two inputs: the rows of
    ``tolvan sweep``'s sweep.csv.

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
    when frame=False or pandas is missing. With units="si" the columns are
    those of ``tolvan sweep --units si``: each column with a unit named for
    its SI unit ("layer1 thickness (mm)", "... ($/m²)") and holding the
    customary figures converted; the values of ``vary`` stay in the input's
    own units.
    """
    return _table(_tolvan._sweep_columns(problem, dict(vary), threads, units), frame)


def monte_carlo(problems, samples, dist, seed=1, threads=0, frame=None, units="customary"):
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
    and units="si" as for sweep().
    """
    if isinstance(problems, Problem):
        problems = [problems]
    return _table(_tolvan._monte_carlo_columns(list(problems), samples, seed, dict(dist), threads, units), frame)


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

    ``units``: "customary" or "si" for the results; by default those of the
    first alternative. A DataFrame or a structured array as for sweep().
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
    return _table(_tolvan._network_columns(columns, rows, pairs, threads, units or "", list(ignore)), frame)
