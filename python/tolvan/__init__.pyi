"""Type stubs of the package tolvan (the engine's names, for editors)."""

import os
from typing import Any, Iterable, Iterator, Literal, Mapping, Optional, Sequence, Union, overload

import numpy

__version__: str

Status = Literal["ok", "read failure", "design failure"]
Number = Union[int, float]
Table = Any  # a NumPy structured array, or a pandas DataFrame when pandas is installed

class InputError(ValueError):
    """An input that cannot be read or set: an unknown name, an input that is
    not part of the problem, or a value that does not fit its columns."""

class Layer:
    @property
    def description(self) -> str: ...
    @property
    def thickness(self) -> float: ...
    @property
    def specified(self) -> float: ...
    @property
    def coefficient(self) -> float: ...
    @property
    def drainage(self) -> float: ...
    @property
    def modulus(self) -> float: ...
    @property
    def sn_required(self) -> float: ...
    @property
    def structural_number(self) -> float: ...

class Overlay:
    @property
    def kind(self) -> Literal["flexible", "rigid"]: ...
    @property
    def type(self) -> str: ...
    @property
    def thickness(self) -> float: ...
    @property
    def year_placed(self) -> float: ...
    @property
    def life(self) -> float: ...
    @property
    def allowable_esal(self) -> float: ...
    @property
    def structural_number(self) -> float: ...

class Costs:
    """The ten life-cycle costs in $/SY, present worth."""
    @property
    def initial_construction(self) -> float: ...
    @property
    def maintenance(self) -> float: ...
    @property
    def salvage(self) -> float: ...
    @property
    def overlay1_construction(self) -> float: ...
    @property
    def overlay1_maintenance(self) -> float: ...
    @property
    def overlay1_salvage(self) -> float: ...
    @property
    def overlay2_construction(self) -> float: ...
    @property
    def overlay2_maintenance(self) -> float: ...
    @property
    def overlay2_salvage(self) -> float: ...
    @property
    def total(self) -> float: ...
    def as_dict(self) -> dict[str, float]:
        """The ten costs by their names CCIP, CMIP, CSIP, CCOV1, ... TNPV."""

class Finding:
    """One remark of the engineering review of a solved problem."""
    code: str
    @property
    def severity(self) -> Literal["review", "unacceptable"]: ...
    @property
    def stage(self) -> Literal["initial", "overlay1", "overlay2"] | None: ...
    layer: int
    quantity: str
    value: float
    limit: float
    message: str

def finding_codes() -> list[dict[str, str]]:
    """Every finding code with its severity, meaning and action."""

class Texts:
    report: str
    summary: str
    trace: str
    console: str
    exit_status: int

class Result:
    """The designs and costs of a solved problem; a failure is a value."""
    @property
    def status(self) -> Status: ...
    @property
    def ok(self) -> bool: ...
    @property
    def message(self) -> str: ...
    @property
    def read_failure(self) -> dict[str, Any] | None: ...
    @property
    def design_failure(self) -> dict[str, Any] | None: ...
    @property
    def shape(self) -> str: ...
    @property
    def problem_number(self) -> str: ...
    @property
    def analysis_period(self) -> float: ...
    @property
    def initial_life(self) -> float: ...
    @property
    def allowable_esal(self) -> float: ...
    @property
    def roadbed_modulus(self) -> float: ...
    @property
    def effective_k(self) -> float: ...
    @property
    def layers(self) -> list[Layer]: ...
    @property
    def slab_type(self) -> str: ...
    @property
    def slab_thickness(self) -> float: ...
    @property
    def subbase_type(self) -> str: ...
    @property
    def subbase_thickness(self) -> float: ...
    @property
    def overlays(self) -> list[Overlay]: ...
    @property
    def costs(self) -> Costs: ...
    @property
    def overflowing(self) -> list[str]: ...
    @property
    def findings(self) -> list[Finding]: ...
    @property
    def acceptable(self) -> bool: ...
    @property
    def review_status(self) -> Literal["ok", "review", "unacceptable", "read failure", "design failure"]: ...
    @property
    def texts(self) -> Texts | None: ...
    def to_dict(self, units: Literal["customary", "si"] | None = None) -> dict[str, Any]:
        """The result as `tolvan run --json` writes it: in the units the problem is written in unless `units`
        says otherwise (with units="si", as `--units si` writes it)."""

class Results(Sequence[Result]):
    """The results of solve_many, in the order of the problems."""
    def table(self, frame: bool | None = None, units: Literal["customary", "si"] | None = None) -> Table:
        """The results as one table: the columns of `tolvan run`'s CSV table, one row a problem; in the units
        the problems are written in (SI when every one is in SI) unless `units` says otherwise."""
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Result: ...
    @overload
    def __getitem__(self, index: slice) -> list[Result]: ...
    def __iter__(self) -> Iterator[Result]: ...

class Problem:
    """A problem: the text of an input data file, read as TOLVAN1A reads it."""
    @staticmethod
    def read(text: str | bytes, name: str = "PROBLEM.DAT") -> Problem:
        """The problem in the text of an input data file."""
    @staticmethod
    def from_file(path: str | os.PathLike[str]) -> Problem:
        """The problem in a .toml file or an input data file in fixed columns."""
    @staticmethod
    def new(shape: Literal["flexible", "rigid", "flexible-overlay", "rigid-overlay", "analysis"] = "flexible") -> Problem:
        """The template problem of `tolvan new SHAPE`."""
    @property
    def ok(self) -> bool: ...
    @property
    def read_failure(self) -> dict[str, Any] | None: ...
    @property
    def text(self) -> str: ...
    @property
    def file_name(self) -> str: ...
    @property
    def note(self) -> str: ...
    @property
    def traffic(self) -> dict[str, Any] | None:
        """A TOML problem's axle traffic as read (the 'traffic' of `tolvan run --json`), or None."""
    @property
    def shape(self) -> str: ...
    @property
    def problem_number(self) -> str: ...
    @property
    def title(self) -> list[str]: ...
    def record_of(self, name: str) -> int: ...
    def records(self) -> list[str]: ...
    def inputs(self) -> dict[str, int | float | str]:
        """The inputs that are part of this problem with their values."""
    def __getitem__(self, name: str) -> int | float | str: ...
    def __setitem__(self, name: str, value: Number | str) -> None: ...
    def __contains__(self, name: str) -> bool: ...
    def update(self, values: Mapping[str, Number | str]) -> None:
        """Several inputs at once, then one reading."""
    def to_toml(self, units: Literal["customary", "si"] | None = None) -> str:
        """The problem as TOML: the file it was read from, with only the changed values edited."""
    def save(self, path: str | os.PathLike[str]) -> None:
        """Writes the problem: a .toml file edited in place, or the input data file in fixed columns."""
    def copy(self) -> Problem: ...
    def __copy__(self) -> Problem: ...
    def __deepcopy__(self, memo: dict[Any, Any]) -> Problem: ...
    def __getstate__(self) -> tuple[Any, ...]: ...
    def __setstate__(self, state: tuple[Any, ...]) -> None: ...
    def solve(self, texts: bool = False) -> Result:
        """Solves the problem; texts=True adds what TOLVAN1A writes."""

def named_inputs(shape: Optional[str] = None) -> list[dict[str, Any]]:
    """Every named input (of the shape), in the order of the records: the descriptions of
    `tolvan inputs --json`."""

def template_shapes() -> list[str]:
    """The shapes that Problem.new takes."""

def solve_many(problems: Iterable[Problem], threads: int = 0, texts: bool = False) -> Results:
    """Solves the problems on all cores (threads=0) with the GIL released, in order."""

Values = Union[str, Sequence[Number], numpy.ndarray]
Distribution = Union[str, tuple[str, Number, Number], tuple[str, Number, Number, Number]]

def sweep(problem: Problem | Sequence[Problem], vary: Mapping[str, Values], threads: int = 0,
          frame: bool | None = None, units: Literal["customary", "si"] | None = None) -> Table:
    """The rows of `tolvan sweep`'s sweep.csv for a grid of one or two inputs (of each alternative); in the
    units the problems are written in (SI when every one is in SI) unless `units` says otherwise."""

@overload
def monte_carlo(problems: Problem | Sequence[Problem], samples: int, dist: Mapping[str, Distribution],
                seed: int = 1, threads: int = 0, frame: bool | None = None,
                units: Literal["customary", "si"] | None = None, summary: Literal[False] = False) -> Table: ...
@overload
def monte_carlo(problems: Problem | Sequence[Problem], samples: int, dist: Mapping[str, Distribution],
                seed: int = 1, threads: int = 0, frame: bool | None = None,
                units: Literal["customary", "si"] | None = None, *, summary: Literal[True]) -> tuple[Table, Table]:
    """The rows of `tolvan sweep`'s samples.csv (and with summary=True of its summary.csv); the same seed gives
    the same samples."""

class Optimum:
    """The least-cost design of optimise(), as `tolvan optimise` finds it."""
    candidates: Table
    candidate: int | None
    values: dict[str, float]
    problem: Problem | None
    result: Result | None
    given: Result
    given_line: str
    plan: str
    objective: str
    done: int
    failed: int
    unranked: int

def optimise(problem: Problem, vary: Mapping[str, Values] | None = None,
             objective: Literal["total", "initial"] = "total", min: Sequence[str] = (), max: Sequence[str] = (),
             threads: int = 0, frame: bool | None = None,
             units: Literal["customary", "si"] | None = None) -> Optimum:
    """The least-cost design: every combination of `vary` (none: the strategy of the performance periods).
    Candidates, bounds and results in the problem's own units unless `units` says otherwise."""


def network(sections: Any, alternatives: Sequence[Problem] | Mapping[str, Problem], threads: int = 0,
            frame: bool | None = None, units: Literal["customary", "si"] | None = None,
            ignore: Sequence[str] = ()) -> Table:
    """The rows of `tolvan network`'s sections.csv: each section designed as each alternative."""
