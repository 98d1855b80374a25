"""The Python module against the programs: what `import tolvan` gives is
what `tolvan run --json`, `tolvan sweep` and TOLVAN1A give on the same
problems. Run by ctest (python_module) with PYTHONPATH on the build tree's
package and TOLVAN_APP_EXE, TOLVAN_EXAMPLES and TOLVAN_FIXTURES set."""

import csv
import json
import math
import os
import pathlib
import re
import subprocess
import sys

import numpy
import pytest

import tolvan
from tables import same_table as assert_same_table

TOLVAN = os.environ.get("TOLVAN_APP_EXE", "tolvan")
EXAMPLES = pathlib.Path(os.environ.get("TOLVAN_EXAMPLES", "examples"))
FIXTURES = pathlib.Path(os.environ.get("TOLVAN_FIXTURES", "tests/fixtures"))

EXAMPLE_FILES = sorted(p for p in EXAMPLES.glob("*/*.DAT") if p.name != "TOLVAN1N.DAT"
                       and not p.name.startswith("TOLVAN1"))
E2E = sorted(d for d in (FIXTURES / "e2e").iterdir() if (d / "TOLVAN1N.DAT").is_file())


def run_tolvan(*args, cwd):
    return subprocess.run([TOLVAN, *map(str, args)], cwd=cwd, capture_output=True, timeout=120)


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def example_id(p):
    return p.parent.name


def test_the_examples_solve_to_what_tolvan_run_json_writes(tmp_path):
    assert len(EXAMPLE_FILES) >= 5
    out = run_tolvan("run", *EXAMPLE_FILES, "-o", tmp_path / "run", "--json", tmp_path / "run.json", "-q",
                     cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    expected = json.loads((tmp_path / "run.json").read_text())
    assert len(expected) == len(EXAMPLE_FILES)
    by_input = {row["input"]: row for row in expected}
    for path in EXAMPLE_FILES:
        r = tolvan.Problem.from_file(path).solve()
        assert r.status == "ok", (path, r.message)
        want = by_input[str(path)]
        got = r.to_dict()
        # The table names the input as it was given on the command line; a
        # problem names it by its file name. A problem in memory, which may be
        # changed after it was read, names no file's SHA-256.
        assert got.pop("input") == path.name
        want.pop("input")
        assert len(want.pop("manifest")["input_sha256"]) == 64
        assert got == want, path


def test_the_attributes_hold_what_to_dict_holds():
    for path in EXAMPLE_FILES:
        r = tolvan.Problem.from_file(path).solve()
        d = r.to_dict()
        assert r.shape == d["shape"] and r.problem_number == d["problem"]
        assert [l.thickness for l in r.layers] == [l["thickness_in"] for l in d["layers"]]
        assert [o.thickness for o in r.overlays] == [o["thickness_in"] for o in d["overlays"]]
        assert [o.year_placed for o in r.overlays] == [o["year_placed"] for o in d["overlays"]]
        assert r.costs.as_dict() == d["costs_per_sy"]
        assert r.costs.total == d["costs_per_sy"]["TNPV"]
        assert r.costs.initial_construction == d["costs_per_sy"]["CCIP"]
        if r.shape.startswith("rigid"):
            assert r.slab_thickness == d["slab"]["thickness_in"]


@pytest.mark.parametrize("case", E2E, ids=lambda d: d.name)
def test_the_texts_are_tolvan1a_files_byte_for_byte(case):
    name = (case / "TOLVAN1N.DAT").read_bytes().split(b"\r\n")[0].split()[0].decode()
    p = tolvan.Problem.read((case / name).read_bytes(), name)
    r = p.solve(texts=True)
    assert r.texts.report.encode("utf-8", "surrogateescape") == (case / "TOLVAN1P.DAT").read_bytes()
    assert r.texts.summary.encode("utf-8", "surrogateescape") == (case / "TOLVAN1S.DAT").read_bytes()
    assert r.texts.trace.encode("utf-8", "surrogateescape") == (case / "TOLVAN1X.DAT").read_bytes()
    assert p.solve().texts is None


# (example, input, value, the text written into its columns by hand)
SETTINGS = [
    ("flexible/FLEX.DAT", "RELIAB", 99, "99."),
    ("flexible/FLEX.DAT", "reliab", 90.5, "90.5"),
    ("flexible/FLEX.DAT", "RMOD(3)", 4200, "4200."),
    ("flexible/FLEX.DAT", "ACOEF(2)", 0.12, ".12"),
    ("flexible/FLEX.DAT", "PERIOD", 25, "25."),
    ("flexible/FLEX.DAT", "LAYDES(1)", "HOT MIX", "HOT MIX"),
    ("rigid/RIGID.DAT", "RELIAB", 85, "85."),
    ("flexible-overlay/FLEXOV.DAT", "DISRAT", 4, "4."),
    ("rigid-overlay/RIGIDOV.DAT", "RELIAB", 92, "92."),
]


def edited(problem, name, text):
    """The problem's file with the text written right-justified into the
    input's columns by hand."""
    info = next(i for i in tolvan.named_inputs() if i["name"].upper() == name.upper())
    number = problem.record_of(name)
    assert number > 0
    records = problem.text.split("\r\n")
    record = records[number - 1]
    first, width = info["columns"][0], info["width"]
    record = record.ljust(first - 1 + width)
    field = text.ljust(width) if info["kind"] == "text" else text.rjust(width)
    records[number - 1] = record[:first - 1] + field + record[first - 1 + width:]
    return "\r\n".join(records)


@pytest.mark.parametrize("example,name,value,text", SETTINGS, ids=lambda x: str(x))
def test_a_value_set_by_name_is_the_file_edited_in_its_columns(example, name, value, text):
    p = tolvan.Problem.from_file(EXAMPLES / example)
    by_hand = tolvan.Problem.read(edited(p, name, text), p.file_name)
    p[name] = value
    assert p[name] == by_hand[name]
    expect = by_hand.solve(texts=True)
    got = p.solve(texts=True)
    assert got.to_dict() == expect.to_dict()
    assert got.texts.report == expect.texts.report


def test_update_writes_several_inputs_at_once_and_copies_and_pickles_are_apart():
    p = tolvan.Problem.from_file(EXAMPLES / "flexible/FLEX.DAT")
    q = p.copy()
    q.update({"RELIAB": 99, "PERIOD": 25})
    assert (q["RELIAB"], q["PERIOD"]) == (99, 25)
    assert (p["RELIAB"], p["PERIOD"]) == (95, 20)
    one = p.copy()
    one["RELIAB"] = 99
    one["PERIOD"] = 25
    assert one.text == q.text
    import pickle
    again = pickle.loads(pickle.dumps(q))
    assert (again.text, again.file_name) == (q.text, q.file_name)
    assert again.solve().to_dict() == q.solve().to_dict()
    inputs = p.inputs()
    assert inputs["RELIAB"] == 95 and isinstance(inputs["NLANES"], int)
    assert "RELIAB" in p and "THPCC" not in p


def test_the_templates_are_those_of_tolvan_new(tmp_path):
    assert tolvan.template_shapes() == ["flexible", "rigid", "flexible-overlay", "rigid-overlay", "analysis"]
    for shape in tolvan.template_shapes():
        made = run_tolvan("new", shape, "-o", tmp_path / (shape + ".toml"), cwd=tmp_path)
        assert made.returncode == 0, made.stderr
        from_file = tolvan.Problem.from_file(tmp_path / (shape + ".toml"))
        new = tolvan.Problem.new(shape)
        assert new.text == from_file.text
        assert new.solve().status == "ok"


# (what is done, the exception, a part of the engine's message)
def bad_flexible(change):
    p = tolvan.Problem.from_file(EXAMPLES / "flexible/FLEX.DAT")
    change(p)


BAD = [
    (lambda p: p.__setitem__("NOSUCH", 1), tolvan.InputError, "NOSUCH"),
    (lambda p: p.__getitem__("NOSUCH"), tolvan.InputError, "NOSUCH"),
    (lambda p: p.__setitem__("RELIAB", math.nan), tolvan.InputError, "RELIAB"),
    (lambda p: p.__setitem__("RELIAB", math.inf), tolvan.InputError, "does not fit columns 1-5 of record 8"),
    (lambda p: p.__setitem__("NLANES", 2.5), tolvan.InputError, "NLANES"),
    (lambda p: p.__setitem__("THPCC", 9), tolvan.InputError, "THPCC"),
    (lambda p: p.__getitem__("THPCC"), tolvan.InputError, "THPCC"),
    (lambda p: p.__setitem__("RELIAB", "high"), TypeError, "RELIAB"),
    (lambda p: p.__setitem__("LAYDES(1)", 3), TypeError, "LAYDES(1)"),
    (lambda p: p.update({"RELIAB": 99, "NOSUCH": 1}), tolvan.InputError, "NOSUCH"),
    # Values that do not fit their columns, and wrong types, whatever they are.
    (lambda p: p.__setitem__("RELIAB", 10**400), tolvan.InputError, "RELIAB = 1000000000"),
    (lambda p: p.__setitem__("RELIAB", 2**64), tolvan.InputError, "they would hold it as 18E18"),
    (lambda p: p.__setitem__("RELIAB", 1e-320), tolvan.InputError, "they would hold it as 0"),
    (lambda p: p.__setitem__("ESAL0", 1e39), tolvan.InputError, r"ESAL0 = 1e\+39 does not fit"),
    (lambda p: p.__setitem__("NLANES", 2**64), tolvan.InputError, "NLANES"),
    (lambda p: p.__setitem__("RELIAB", True), TypeError, "RELIAB"),
    (lambda p: p.__setitem__("RELIAB", None), TypeError, "RELIAB"),
    (lambda p: p.__setitem__("RELIAB", b"95"), TypeError, "RELIAB"),
    (lambda p: p.__setitem__("LAYDES(1)", "AB\ud800"), tolvan.InputError, "lone surrogate"),
    (lambda p: p.__setitem__("\ud800", 1), tolvan.InputError, "lone surrogate"),
    (lambda p: p.__getitem__("\udfff"), tolvan.InputError, "lone surrogate"),
    (lambda p: p.__getitem__(3), TypeError, "str"),
    (lambda p: p.update({"\ud800": 1}), tolvan.InputError, "lone surrogate"),
    (lambda p: tolvan.sweep(p, {"NOSUCH": [1, 2]}), RuntimeError, "NOSUCH"),
    (lambda p: tolvan.sweep(p, {"RELIAB": [90, math.inf]}), RuntimeError, "RELIAB"),
    (lambda p: tolvan.monte_carlo(p, samples=5, dist={"RELIAB": "gauss(1,2)"}), RuntimeError, "gauss"),
    (lambda p: tolvan.monte_carlo(p, samples=0, dist={"RELIAB": "normal(95,1)"}), RuntimeError, "at least 1"),
    (lambda p: tolvan.monte_carlo(p, samples=5, dist={"RMOD": "uniform(0.9,1.1)", "RMOD(2)": "normal(5000,100)"}),
     RuntimeError, "RMOD"),
    (lambda p: tolvan.optimise(p, {"RELIAB": "1:99:1001", "PTDES": "1:3:1000"}), RuntimeError,
     "the grid has 1,001,000 candidates"),
    (lambda p: tolvan.sweep(p, {"RELIAB": "1:99:65536", "PTDES": "1:3:65536", "DISRAT": "3:5:65536",
                                "RMOD": "1:2:65536"}), RuntimeError, "about 1.845e[+]19 variants"),
    (lambda p: tolvan.Problem.new("cobbles"), RuntimeError, "cobbles"),
    (lambda p: tolvan.Problem.from_file("/nonexistent/NOPE.DAT"), RuntimeError, "NOPE.DAT"),
]


@pytest.mark.parametrize("do,error,words", BAD, ids=lambda x: getattr(x, "__name__", str(x)))
def test_bad_names_and_values_raise_with_the_engines_message(do, error, words):
    p = tolvan.Problem.from_file(EXAMPLES / "flexible/FLEX.DAT")
    before = p.text
    with pytest.raises(error, match=words.replace("(", r"\(").replace(")", r"\)").replace("**", r"\*\*")):
        do(p)
    assert p.text == before  # the problem unchanged
    assert issubclass(tolvan.InputError, ValueError)
    assert "\ud800" not in p  # a name that is no text names no input


def test_the_text_of_a_problem_keeps_its_bytes():
    flex = (EXAMPLES / "flexible/FLEX.DAT").read_bytes()
    # A title with a byte beyond ASCII that is no UTF-8 character, and one that is.
    for title in (b"\xe9", "\u00e9".encode()):
        data = flex.replace(b"FLEXIBLE PAVEMENT", b"FLEXIBLE PAVEMEN" + title, 1)
        p = tolvan.Problem.read(data, "T.DAT")
        assert p.text.encode("utf-8", "surrogateescape") == data
        assert tolvan.Problem.read(p.text, "T.DAT").text == p.text
        report = p.solve(texts=True).texts.report.encode("utf-8", "surrogateescape")
        assert b"FLEXIBLE PAVEMEN" + title in report


def test_failures_are_values():
    broken = tolvan.Problem.read("NOT A PROBLEM\r\n", "BAD.DAT")
    assert not broken.ok and broken.read_failure["message"]
    r = broken.solve()
    assert (r.status, r.ok) == ("read failure", False)
    assert r.message == r.read_failure["message"] and r.design_failure is None
    assert r.to_dict()["status"] == "read failure"

    p = tolvan.Problem.from_file(EXAMPLES / "rigid-overlay/RIGIDOV.DAT")
    p["RELIAB"] = 100
    r = p.solve()
    assert r.status == "design failure"
    assert r.design_failure["step"] == "ZRCALC" and "ZRCALC" in r.message


# (example, inputs, a finding code the review gives, its severity, acceptable)
REVIEWED = [
    ("flexible/FLEX.DAT", {"THSPEC(1)": 8, "THSPEC(2)": 14}, "THICKNESS_NEGATIVE", "unacceptable", False),
    # A subbase 0.5 in. or less under its minimum is to review; more is unacceptable.
    ("flexible/FLEX.DAT", {"THSPEC(1)": 8, "THSPEC(2)": 10.7}, "THICKNESS_BELOW_MINIMUM", "review", True),
    ("flexible/FLEX.DAT", {"THSPEC(1)": 8, "THSPEC(2)": 11}, "THICKNESS_BELOW_MINIMUM", "unacceptable", False),
    ("flexible-overlay/FLEXOV.DAT", {"PPFOV1": 25}, "SERVES_BEYOND_PERIOD", "review", True),
]


@pytest.mark.parametrize("example,inputs,code,severity,acceptable", REVIEWED, ids=lambda x: str(x))
def test_the_findings_of_the_review_are_those_tolvan_run_json_writes(tmp_path, example, inputs, code, severity,
                                                                       acceptable):
    p = tolvan.Problem.from_file(EXAMPLES / example)
    p.update(inputs)
    r = p.solve()
    assert r.status == "ok" and r.acceptable == acceptable
    assert r.review_status == ("review" if acceptable else "unacceptable")
    found = [f for f in r.findings if f.code == code]
    assert found and found[0].severity == severity and found[0].message
    assert code in {c["code"] for c in tolvan.finding_codes()}
    path = tmp_path / p.file_name
    path.write_bytes(p.text.encode("utf-8", "surrogateescape"))
    out = run_tolvan("run", path, "-o", tmp_path / "run", "--json", tmp_path / "run.json", "-q", cwd=tmp_path)
    want = json.loads((tmp_path / "run.json").read_text())[0]
    want["input"] = p.file_name
    want.pop("manifest")  # a file's; the problem in memory names none
    assert r.to_dict() == want
    assert [f["code"] for f in want["findings"]] == [f.code for f in r.findings]


# A TOML problem that names its class of road and gives its drainage and CBR
# as measured: Python reads the same problem, with the same findings, as
# tolvan run.
def test_a_toml_problem_states_what_it_is_and_python_reviews_it_so(tmp_path):
    toml = run_tolvan("convert", EXAMPLES / "flexible/FLEX.DAT", "-o", "-", cwd=tmp_path).stdout.decode()
    toml = toml.replace("reliab = 95.0", 'reliab = 60.0\nfunctional_class = "interstate"\nsetting = "rural"')
    toml = toml.replace("dcoef = 1.0           # drainage coefficient of layer 2",
                        'drainage = { quality = "good", saturated_percent = 3 }')
    toml = toml.replace("moduli = [" + ", ".join(["5000.0"] * 12) + "]", "cbr = [12, 4]")
    path = tmp_path / "CLASS.toml"
    path.write_text(toml)
    p = tolvan.Problem.from_file(path)
    assert p["DCOEF(2)"] == pytest.approx(1.2) and p["RMOD(1)"] == 18000 and p["RMOD(2)"] == 6000
    r = p.solve()
    codes = [f.code for f in r.findings]
    assert "RELIABILITY_BELOW_CLASS" in codes and "CBR_BEYOND_CORRELATION" in codes
    run_tolvan("run", path, "-o", tmp_path / "run", "--json", tmp_path / "run.json", "-q", cwd=tmp_path)
    want = json.loads((tmp_path / "run.json").read_text())[0]
    assert [f["code"] for f in want["findings"]] == codes
    # Edited by name, the problem keeps what it says of itself.
    p["RELIAB"] = 90
    assert "RELIABILITY_BELOW_CLASS" not in [f.code for f in p.solve().findings]
    assert "CBR_BEYOND_CORRELATION" in [f.code for f in p.solve().findings]
    graded = {c["code"]: c["graded"] for c in tolvan.finding_codes()}
    assert graded["LAYER_UNPROTECTED"] and not graded["YEARS_UNSERVED"]


def random_problems(count, seed):
    rng = numpy.random.default_rng(seed)
    bases = [tolvan.Problem.from_file(p) for p in EXAMPLE_FILES]
    bases = [p for p in bases if "RELIAB" in p]
    out = []
    for i in range(count):
        p = bases[i % len(bases)].copy()
        p["RELIAB"] = float(numpy.round(rng.uniform(50, 99.9), 1))
        out.append(p)
    return out


def test_solve_many_gives_on_many_threads_what_one_gives_in_order():
    problems = random_problems(400, 3)
    one = [r.to_dict() for r in tolvan.solve_many(problems, threads=1)]
    many = [r.to_dict() for r in tolvan.solve_many(problems, threads=8)]
    each = [p.solve().to_dict() for p in problems]
    assert one == many == each
    assert len(tolvan.solve_many([])) == 0
    results = tolvan.solve_many(problems[:10])
    assert [r.to_dict() for r in results[-3:]] == each[7:10] and results[-1].to_dict() == each[9]
    assert [r.to_dict() for r in results[::-4]] == each[9::-4]
    with pytest.raises(IndexError):
        results[10]
    with pytest.raises(TypeError):
        tolvan.solve_many([problems[0], "FLEX.DAT"])


def test_sweep_gives_the_rows_of_sweep_csv(tmp_path):
    flex = EXAMPLES / "flexible-overlay/FLEXOV.DAT"
    out = run_tolvan("sweep", flex, "--vary", "RELIAB=80:99:5", "--vary", "RMOD=0.5,1,2", "-o", tmp_path / "g",
                     "-q", cwd=tmp_path)
    assert out.returncode in (0, 2), out.stderr
    p = tolvan.Problem.from_file(flex)
    table = tolvan.sweep(p, {"RELIAB": "80:99:5", "RMOD": [0.5, 1, 2]}, frame=False)
    assert_same_table(table, tmp_path / "g/sweep.csv")


@pytest.mark.parametrize("seed", [1, 20260])
def test_monte_carlo_gives_the_samples_of_tolvan_sweep_for_a_seed(tmp_path, seed):
    flex, rigid = EXAMPLES / "flexible/FLEX.DAT", EXAMPLES / "rigid/RIGID.DAT"
    dists = {"RELIAB": "normal(95,2)", "RMOD": "lognormal(1,0.2)", "ESAL0": "uniform(400000,600000)",
             "SC": "triangular(600,650,700)"}
    args = [a for k, v in dists.items() for a in ("--dist", k + "=" + v)]
    out = run_tolvan("sweep", flex, rigid, "--samples", 60, "--seed", seed, *args, "-o", tmp_path / "mc", "-q",
                     cwd=tmp_path)
    assert out.returncode in (0, 2), out.stderr
    problems = [tolvan.Problem.from_file(flex), tolvan.Problem.from_file(rigid)]
    table = tolvan.monte_carlo(problems, samples=60, seed=seed, dist=dists, frame=False)
    assert_same_table(table, tmp_path / "mc/samples.csv")
    # A tuple is the same distribution as its text; threads do not change a sample.
    again = tolvan.monte_carlo(problems, samples=60, seed=seed, threads=1, frame=False,
                               dist={"RELIAB": ("normal", 95, 2), "RMOD": ("lognormal", 1, 0.2),
                                     "ESAL0": ("uniform", 400000, 600000), "SC": ("triangular", 600, 650, 700)})
    for name in table.dtype.names:
        numpy.testing.assert_array_equal(again[name], table[name], err_msg=name)


def test_without_pandas_the_tables_are_structured_arrays():
    p = tolvan.Problem.from_file(EXAMPLES / "flexible/FLEX.DAT")
    t = tolvan.sweep(p, {"RELIAB": [90, 95]}, frame=False)
    assert isinstance(t, numpy.ndarray) and t.dtype.names[0] == "RELIAB (percent)"
    assert t["status"].tolist() == ["ok", "ok"]
    assert math.isnan(t["slab thickness (in.)"][0])
    try:
        import pandas  # noqa: F401
    except ImportError:
        assert isinstance(tolvan.sweep(p, {"RELIAB": [90]}), numpy.ndarray)
        with pytest.raises(ImportError):
            tolvan.sweep(p, {"RELIAB": [90]}, frame=True)
    else:
        assert type(tolvan.sweep(p, {"RELIAB": [90]})).__name__ == "DataFrame"


def test_help_reads_well():
    text = tolvan.Problem.__doc__ + tolvan.Problem.solve.__doc__ + tolvan.sweep.__doc__
    assert "p['RELIAB'] = 99" in text and "texts=True" in text and "sweep.csv" in text
    assert tolvan.__version__.count(".") == 2


def test_the_example_script_finds_the_strategy_tolvan_optimise_finds(tmp_path):
    flexov = EXAMPLES / "flexible-overlay/FLEXOV.DAT"
    opt = run_tolvan("optimise", flexov, "-o", tmp_path / "strategy", "-q", cwd=tmp_path)
    assert opt.returncode == 0, opt.stderr
    script = subprocess.run([sys.executable, EXAMPLES / "python/least_cost.py", flexov, "--samples", "200",
                             "--plot", tmp_path / "h.png"], capture_output=True, text=True, timeout=120)
    assert script.returncode == 0, script.stderr
    answer = opt.stdout.decode().splitlines()[1:4]
    assert answer[0].startswith("least total net present value: PPFIP = ")
    assert script.stdout.splitlines()[1:4] == answer


def test_a_pickled_problem_keeps_the_traffic_count_its_esal0_follows(tmp_path):
    import pickle
    import re
    out = run_tolvan("convert", EXAMPLES / "flexible-overlay/FLEXOV.DAT", "-o", tmp_path / "F.toml", cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    text = (tmp_path / "F.toml").read_text()
    text = re.sub(r"esal0 = [^\n]*", "aadt = 12000\ntruck_percent = 12.5\ntruck_factor = 0.9", text)
    (tmp_path / "F.toml").write_text(text)
    p = tolvan.Problem.from_file(tmp_path / "F.toml")
    again = pickle.loads(pickle.dumps(p))
    vary = {"aadt": [10000, 14000]}
    expect = tolvan.sweep(p, vary, frame=False)
    got = tolvan.sweep(again, vary, frame=False)
    # Rows as texts: a NaN cell equals itself there.
    assert [repr(r) for r in got.tolist()] == [repr(r) for r in expect.tolist()]
    assert expect["aadt (vehicles/day)"].tolist() == [10000, 14000]
    tnpv = expect["total net present value ($/SY)"].tolist()
    assert tnpv[0] < tnpv[1]  # ESAL0 followed the count
    # A problem without a count pickles without one: it has no AADT to vary.
    plain = pickle.loads(pickle.dumps(tolvan.Problem.from_file(EXAMPLES / "flexible/FLEX.DAT")))
    with pytest.raises(RuntimeError, match="aadt is part of a traffic count"):
        tolvan.sweep(plain, vary, frame=False)


def test_tables_and_dicts_in_si_are_those_the_commands_write_with_units_si(tmp_path):
    flex, rigid = EXAMPLES / "flexible-overlay/FLEXOV.DAT", EXAMPLES / "rigid/RIGID.DAT"
    out = run_tolvan("sweep", flex, "--vary", "RELIAB=80:99:4", "-o", tmp_path / "g", "-q", "--units", "si",
                     cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    p = tolvan.Problem.from_file(flex)
    table = tolvan.sweep(p, {"RELIAB": "80:99:4"}, frame=False, units="si")
    assert "layer1 thickness (mm)" in table.dtype.names
    assert_same_table(table, tmp_path / "g/sweep.csv")

    dists = {"RELIAB*": "normal(1,0.02)", "RMOD*": "lognormal(1,0.2)"}
    args = [a for k, v in dists.items() for a in ("--dist", k + "=" + v)]
    out = run_tolvan("sweep", flex, rigid, "--samples", 40, *args, "-o", tmp_path / "mc", "-q", "--units", "SI",
                     cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    problems = [p, tolvan.Problem.from_file(rigid)]
    assert_same_table(tolvan.monte_carlo(problems, samples=40, dist=dists, frame=False, units="SI"),
                      tmp_path / "mc/samples.csv")

    out = run_tolvan("run", flex, "-o", tmp_path / "r", "-q", "--json", tmp_path / "r.json", "--units", "si",
                     cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    written = json.loads((tmp_path / "r.json").read_text())
    written = written[0] if isinstance(written, list) else written
    got = p.solve().to_dict(units="si")
    assert "costs_per_m2" in got and "costs_per_sy" not in got
    assert written["manifest"]["units"] == "SI"
    assert {k: v for k, v in got.items() if k != "input"} == \
        {k: v for k, v in written.items() if k not in ("input", "manifest")}
    assert p.solve().to_dict() == p.solve().to_dict(units="customary")
    with pytest.raises(ValueError, match="units"):
        tolvan.sweep(p, {"RELIAB": [90]}, units="metric")


def counted_alternatives(tmp_path):
    """The flexible and rigid examples as TOML problems whose ESAL0 comes from a traffic count."""
    files = []
    for dat, name, factor in [("flexible/FLEX.DAT", "flex.toml", "1.1"), ("rigid/RIGID.DAT", "rigid.toml", "1.6")]:
        out = run_tolvan("convert", EXAMPLES / dat, "-o", tmp_path / name, cwd=tmp_path)
        assert out.returncode == 0, out.stderr
        text = (tmp_path / name).read_text()
        import re
        text = re.sub(r"esal0 = [^\n]*", "aadt = 20000\ntruck_percent = 10\ntruck_factor = " + factor, text)
        (tmp_path / name).write_text(text)
        files.append(tmp_path / name)
    return files


def same_as_sections_csv(table, path):
    header, rows = read_csv(path)
    assert list(table.dtype.names) == header
    for c, name in enumerate(header):
        if name == "where":  # a row of the list, a line of the file
            assert list(table[name]) == ["row %d" % (i + 1) for i in range(len(rows))]
        elif table[name].dtype.kind == "f":
            expected = numpy.array([float(r[c]) if r[c] else math.nan for r in rows])
            numpy.testing.assert_array_equal(table[name], expected, err_msg=name)
        else:
            assert list(table[name]) == [r[c] for r in rows], name


# Without units a network's results are in the alternatives' units when all
# are in SI, and in customary units when they are of both systems, whichever
# comes first: as `tolvan network` without --units.
@pytest.mark.parametrize("systems,given", [(("si", "si"), "(mm)"), (("si", "customary"), "(in.)"),
                                           (("customary", "si"), "(in.)")])
def test_network_without_units_follows_the_alternatives(tmp_path, systems, given):
    files = []
    for k, (dat, units) in enumerate(zip(("flexible/FLEX.DAT", "rigid/RIGID.DAT"), systems)):
        files.append(tmp_path / ("alt%d.toml" % k))
        out = run_tolvan("convert", EXAMPLES / dat, "-o", files[-1], "--units", units, cwd=tmp_path)
        assert out.returncode == 0, out.stderr
    (tmp_path / "s.csv").write_text("id,reliab\nA,95\nB,90\n")
    out = run_tolvan("network", "s.csv", "-a", files[0], "-a", files[1], "-o", "net", "-q", cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    table = tolvan.network([{"id": "A", "reliab": 95}, {"id": "B", "reliab": 90}],
                           [tolvan.Problem.from_file(f) for f in files], frame=False)
    same_as_sections_csv(table, tmp_path / "net/sections.csv")
    assert any(given in name for name in table.dtype.names)


def test_network_gives_the_rows_of_sections_csv(tmp_path):
    flex, rigid = counted_alternatives(tmp_path)
    sections = [{"id": "A", "aadt": 15000, "truck_percent": 8, "section_length": 2.5, "reliab": 95},
                {"id": "B", "aadt": 40000, "RMOD(1)": 1500.0, "section_length": float("nan")},
                {"id": "C", "aadt": "many"}]
    with open(tmp_path / "s.csv", "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["id", "aadt", "truck_percent", "section_length", "reliab", "RMOD(1)"])
        w.writerow(["A", 15000, 8, 2.5, 95, ""])
        w.writerow(["B", 40000, "", "", "", "1500.0"])
        w.writerow(["C", "many", "", "", "", ""])
    out = run_tolvan("network", "s.csv", "-a", flex, "-a", rigid, "-o", "net", "-q", cwd=tmp_path)
    assert out.returncode == 2, out.stderr  # the section C does not read
    table = tolvan.network(sections, [tolvan.Problem.from_file(flex), tolvan.Problem.from_file(rigid)], frame=False)
    same_as_sections_csv(table, tmp_path / "net/sections.csv")
    assert list(table["chosen"])[:2] != ["", ""]
    with pytest.raises(RuntimeError, match="there is no input named county"):
        tolvan.network([{"id": "A", "county": "Dakota"}], [tolvan.Problem.from_file(flex)])
    named = tolvan.network([{"id": "A", "county": "Dakota"}], {"mine": tolvan.Problem.from_file(flex)},
                           ignore=["county"], frame=False)
    assert named["mine: status"][0] == "ok"


@pytest.mark.parametrize("shape", [None, "flexible", "rigid+flexible-overlay", "analysis"])
def test_named_inputs_are_the_descriptions_tolvan_inputs_json_writes(tmp_path, shape):
    args = ["inputs", "--json"] + ([] if shape is None else ["--shape", shape])
    out = run_tolvan(*args, cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    assert tolvan.named_inputs(shape) == json.loads(out.stdout)
    if shape is None:
        assert tolvan.named_inputs() == json.loads(out.stdout)


def spellings(info):
    seen = []
    for name in info["names"]:
        for s in (name, name.lower(), name.upper()):
            if s not in seen:
                seen.append(s)
    return seen


SHAPE_EXAMPLES = ["analysis/ANALYSIS.DAT", "flexible/FLEX.DAT", "rigid/RIGID.DAT", "flexible-overlay/FLEXOV.DAT",
                  "rigid-overlay/RIGIDOV.DAT"]


@pytest.mark.parametrize("example", SHAPE_EXAMPLES)
def test_every_name_of_every_input_reads_and_writes_the_same_input(example):
    p = tolvan.Problem.from_file(EXAMPLES / example)
    inputs = p.inputs()
    names = 0
    for info in tolvan.named_inputs():
        if info["name"] not in inputs:
            continue
        for name in spellings(info):
            names += 1
            assert name in p, name
            assert p.record_of(name) == p.record_of(info["name"]), name
            assert p[name] == inputs[info["name"]], name
            q = p.copy()
            q[name] = inputs[info["name"]]
            assert q[info["name"]] == inputs[info["name"]], name
    assert names > 2 * len(inputs)


def test_the_parts_of_a_traffic_count_are_names_of_a_problem_that_gives_one(tmp_path):
    import re
    out = run_tolvan("convert", EXAMPLES / "flexible/FLEX.DAT", "-o", tmp_path / "F.toml", cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    text = re.sub(r"esal0 = [^\n]*", "aadt = 10000\ntruck_percent = 10\ntruck_factor = 1.2",
                  (tmp_path / "F.toml").read_text())
    (tmp_path / "F.toml").write_text(text)
    p = tolvan.Problem.from_file(tmp_path / "F.toml")
    assert "aadt" in p and "traffic.truck_factor" in p
    assert p["aadt"] == 10000 and p["TRAFFIC.AADT"] == 10000
    assert p["ESAL0"] == 438000  # 10000 x 10 % x 1.2 x 365
    p["aadt"] = 20000
    assert p["aadt"] == 20000 and p["ESAL0"] == 876000
    p.update({"traffic.truck_percent": 5, "days_per_year": 365})
    assert p["ESAL0"] == 438000
    with pytest.raises(tolvan.InputError, match="not from 0 to 100"):
        p["truck_percent"] = 120
    assert p["truck_percent"] == 5
    plain = tolvan.Problem.from_file(EXAMPLES / "flexible/FLEX.DAT")
    assert "aadt" not in plain
    with pytest.raises(tolvan.InputError, match="gives ESAL0 itself"):
        plain["aadt"]
    with pytest.raises(tolvan.InputError, match="gives ESAL0 itself"):
        plain["aadt"] = 1


def test_a_toml_problem_saved_from_python_keeps_what_its_author_wrote(tmp_path):
    out = run_tolvan("new", "flexible", "--units", "si", "-o", tmp_path / "si.toml", cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    mine = (tmp_path / "si.toml").read_text().replace("# m: lane width", "# measured 2026")
    (tmp_path / "si.toml").write_text(mine)
    p = tolvan.Problem.from_file(tmp_path / "si.toml")
    assert p.to_toml() == mine
    p["RELIAB"] = 99
    edited = p.to_toml()
    changed = [(a, b) for a, b in zip(mine.splitlines(), edited.splitlines()) if a != b]
    assert len(mine.splitlines()) == len(edited.splitlines())
    assert len(changed) == 1 and changed[0][1].startswith("reliab = 99")
    assert "lanew = 3.658  # measured 2026" in edited
    p.save(tmp_path / "saved.toml")
    assert (tmp_path / "saved.toml").read_text() == edited
    p.save(tmp_path / "saved.dat")
    assert tolvan.Problem.from_file(tmp_path / "saved.dat")["RELIAB"] == 99
    assert 'units = "SI"' not in p.to_toml(units="customary")


# A pickle and a deep copy of an SI problem read from TOML keep its units,
# its text and what it says of itself: they read and set in SI, save by
# editing the text in place and review as the problem read. A state of
# today's three to five items (an older pickle) still loads, in customary
# units and without the text.
def test_a_pickled_si_problem_keeps_its_units_its_text_and_its_review(tmp_path):
    import copy
    import pickle
    out = run_tolvan("new", "flexible", "--units", "si", "-o", tmp_path / "si.toml", cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    mine = (tmp_path / "si.toml").read_text().replace("# m: lane width", "# measured 2026")
    mine = mine.replace("reliab = 95.0", 'reliab = 60.0\nfunctional_class = "interstate"\nsetting = "rural"')
    (tmp_path / "si.toml").write_text(mine)
    p = tolvan.Problem.from_file(tmp_path / "si.toml")
    p["LANEW"] = 3.5
    codes = [f.code for f in p.solve().findings]
    assert "RELIABILITY_BELOW_CLASS" in codes
    for again in (pickle.loads(pickle.dumps(p)), copy.deepcopy(p), pickle.loads(pickle.dumps(copy.copy(p)))):
        assert again["LANEW"] == 3.5 and again.inputs()["LANEW"] == 3.5
        assert again.text == p.text
        assert again.solve().to_dict() == p.solve().to_dict()
        assert [f.code for f in again.solve().findings] == codes
        assert again.to_toml() == p.to_toml()
        again["SHLDW"] = 2.5  # metres
        assert again["SHLDW"] == 2.5
        edited = again.to_toml()
        changed = [(a, b) for a, b in zip(mine.splitlines(), edited.splitlines()) if a != b]
        assert len(mine.splitlines()) == len(edited.splitlines())
        assert [b.split(" ")[0] for a, b in changed] == ["lanew", "shldw"], changed
        assert "lanew = 3.5  # measured 2026" in edited and 'functional_class = "interstate"' in edited
    # The state of today: text, name, note, count, axles.
    state = p.__getstate__()
    assert len(state) == 8 and state[5] == "si"
    for old in (state[:5], state[:3]):
        q = tolvan.Problem.__new__(tolvan.Problem)
        q.__setstate__(old)
        assert q.text == p.text
        assert q["LANEW"] == pytest.approx(3.5 / 0.3048, abs=0.01)  # customary: feet
        assert 'units = "SI"' not in q.to_toml()
        assert q.solve().costs.total == p.solve().costs.total
    with pytest.raises(RuntimeError, match="not the state of a tolvan.Problem"):
        tolvan.Problem.__new__(tolvan.Problem).__setstate__(state[:6])


def axle_problem(tmp_path, example, name, reliab=None):
    """The example with axle groups in place of its esal0, as a TOML problem."""
    import re
    out = run_tolvan("convert", EXAMPLES / example, "-o", tmp_path / name, "-f", cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    text = re.sub(r"esal0 = [^\n]*", "trucks_per_day = 1000", (tmp_path / name).read_text())
    if reliab is not None:
        text = re.sub(r"reliab = [^\n]*", "reliab = %s" % reliab, text)
    for kind, load, per_day in (("single", 12, 800), ("single", 18, 300), ("tandem", 34, 600), ("tridem", 45, 50)):
        text += '\n[[traffic.axles]]\ntype = "%s"\nload = %s\nper_day = %s\n' % (kind, load, per_day)
    (tmp_path / name).write_text(text)
    return tmp_path / name


def test_axle_traffic_reads_settles_and_sweeps_as_the_commands_do(tmp_path):
    import pickle
    path = axle_problem(tmp_path, "flexible/FLEX.DAT", "AX.toml")
    out = run_tolvan("run", path, "-o", tmp_path / "run", "--json", tmp_path / "run.json", "-q", cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    written = json.loads((tmp_path / "run.json").read_text())[0]
    p = tolvan.Problem.from_file(path)
    assert p.traffic == written["traffic"]
    assert [g["lef"] for g in p.traffic["groups"]][1] == 1.0
    assert p["ESAL0"] == written["traffic"]["esal0_stored"]
    got = p.solve().to_dict()
    assert {k: v for k, v in got.items() if k != "input"} == \
        {k: v for k, v in written.items() if k not in ("input", "traffic", "manifest")}
    # An input set since settles ESAL0 anew when solved, as the problem
    # written with that value reads; a pickle keeps the traffic.
    p["RELIAB"] = 90
    again = pickle.loads(pickle.dumps(p))
    want = tolvan.Problem.from_file(axle_problem(tmp_path, "flexible/FLEX.DAT", "AX90.toml", reliab=90))
    assert p.solve().to_dict()["costs_per_sy"] == want.solve().to_dict()["costs_per_sy"]
    assert again.solve().to_dict() == p.solve().to_dict()
    assert again.traffic["rounds"] == want.traffic["rounds"]
    # A study settles each variant's ESAL0 with its own design, as the
    # command does (tests/python/test_studies.py holds the tables), and
    # refuses ESAL0 itself as an input to vary.
    rows = tolvan.sweep(tolvan.Problem.from_file(path), {"RELIAB": [90, 99]}, frame=False)
    assert list(rows["ESAL0 (ESAL)"]) == [pytest.approx(p["ESAL0"], rel=0.05)] * 2
    assert rows["ESAL0 (ESAL)"][0] != rows["ESAL0 (ESAL)"][1]
    with pytest.raises(Exception, match="gives its traffic as axle loads"):
        tolvan.sweep(tolvan.Problem.from_file(path), {"ESAL0": [1e5, 1e6]}, frame=False)
    assert tolvan.Problem.from_file(EXAMPLES / "flexible/FLEX.DAT").traffic is None


def test_an_si_problem_reads_and_takes_its_values_in_si(tmp_path):
    out = run_tolvan("new", "flexible", "--units", "si", "-o", tmp_path / "si.toml", cwd=tmp_path)
    assert out.returncode == 0, out.stderr
    p = tolvan.Problem.from_file(tmp_path / "si.toml")
    assert p["LANEW"] == 3.658 and p.inputs()["LANEW"] == 3.658
    p["LANEW"] = 3.3528  # 11 ft
    us = tolvan.Problem.new("flexible")
    us["LANEW"] = 11
    assert p.solve().costs.total == us.solve().costs.total
    assert re.search(r"(?m)^lanew = 3\.35", p.to_toml())
