"""The studies through Python against the commands: for each kind of study
Python's tables hold the numbers of the files `tolvan sweep`, `tolvan
optimise` and `tolvan run` write for the same question (the server's jobs are
compared with the same files in tests/app/serve/doors_test.cpp). And the
module under threads: no deadlock when two threads' first call is a study,
no torn problem when threads set inputs of a problem others study."""

import csv
import json
import os
import pathlib
import re
import subprocess
import sys
import textwrap

import pytest

import tolvan
from tables import same_table

TOLVAN = os.environ.get("TOLVAN_APP_EXE", "tolvan")
EXAMPLES = pathlib.Path(os.environ.get("TOLVAN_EXAMPLES", "examples"))


def run_tolvan(*args, cwd):
    out = subprocess.run([TOLVAN, *map(str, args)], cwd=cwd, capture_output=True, timeout=120)
    assert out.returncode in (0, 2), out.stderr
    return out


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    d = tmp_path_factory.mktemp("studies")
    for f in ("flexible/FLEX.DAT", "rigid/RIGID.DAT", "flexible-overlay/FLEXOV.DAT"):
        (d / pathlib.Path(f).name).write_bytes((EXAMPLES / f).read_bytes())
    run_tolvan("convert", "FLEX.DAT", "-o", "flex.toml", cwd=d)
    text = re.sub(r"esal0 = [^\n]*", "aadt = 8000\ntruck_percent = 15\ntruck_factor = 1.1",
                  (d / "flex.toml").read_text())
    (d / "count.toml").write_text(text)
    run_tolvan("convert", "FLEX.DAT", "-o", "si.toml", "--units", "si", cwd=d)
    run_tolvan("convert", "RIGID.DAT", "-o", "rigid-si.toml", "--units", "si", cwd=d)
    # The flexible and the rigid example with axle groups in place of their
    # esal0: each study settles every variant's ESAL0 with its own design.
    groups = "".join('\n[[traffic.axles]]\ntype = "%s"\nload = %s\nper_day = %s\n' % g
                     for g in (("single", 12, 800), ("single", 18, 300), ("tandem", 34, 600), ("tridem", 45, 50)))
    for example, name in (("FLEX.DAT", "axles.toml"), ("RIGID.DAT", "raxles.toml")):
        run_tolvan("convert", example, "-o", name, cwd=d)
        text = re.sub(r"esal0 = [^\n]*", "trucks_per_day = 1000", (d / name).read_text())
        (d / name).write_text(text + groups)
    return d


def problems(folder, *names):
    return [tolvan.Problem.from_file(folder / n) for n in names]


def dist_args(dist):
    return [a for k, v in dist.items() for a in ("--dist", k + "=" + v)]


# kind: the command's arguments, Python's call on the problems, the file compared.
STUDIES = [
    ("grid of one input", ["sweep", "FLEX.DAT", "--vary", "RELIAB=80:99:9"],
     lambda ps: tolvan.sweep(ps[0], {"RELIAB": "80:99:9"}, frame=False), "sweep.csv"),
    ("grid of two inputs in SI", ["sweep", "FLEX.DAT", "--vary", "RELIAB=85:95:3", "--vary", "RMOD=0.5:1.5:4",
                                  "--units", "si"],
     lambda ps: tolvan.sweep(ps[0], {"RELIAB": [85, 90, 95], "RMOD": "0.5:1.5:4"}, frame=False, units="si"),
     "sweep.csv"),
    ("grid of a traffic count", ["sweep", "count.toml", "--vary", "aadt=10000:30000:3"],
     lambda ps: tolvan.sweep(ps[0], {"aadt": "10000:30000:3"}, frame=False), "sweep.csv"),
    ("grid over two alternatives", ["sweep", "FLEX.DAT", "RIGID.DAT", "--vary", "ESAL0=1e5:1e7:5"],
     lambda ps: tolvan.sweep(ps, {"ESAL0": "1e5:1e7:5"}, frame=False), "sweep.csv"),
    ("Monte Carlo of a relative draw", ["sweep", "FLEX.DAT", "--samples", "50"] +
     dist_args({"ESAL0*": "normal(1,0.05)"}),
     lambda ps: tolvan.monte_carlo(ps[0], 50, {"ESAL0*": "normal(1,0.05)"}, frame=False), "samples.csv"),
    ("Monte Carlo of absolute and relative draws over two alternatives",
     ["sweep", "FLEX.DAT", "RIGID.DAT", "--samples", "120", "--seed", "9"] +
     dist_args({"RELIAB": "uniform(85,99)", "ESAL0*": "lognormal(1,0.3)"}),
     lambda ps: tolvan.monte_carlo(ps, 120, {"RELIAB": "uniform(85,99)", "ESAL0*": ("lognormal", 1, 0.3)},
                                   seed=9, frame=False, summary=True), "samples.csv"),
    ("least cost of a grid", ["optimise", "FLEX.DAT", "--vary", "RELIAB=85:99:8", "--vary", "RMOD=0.6:1.4:3"],
     lambda ps: tolvan.optimise(ps[0], {"RELIAB": "85:99:8", "RMOD": "0.6:1.4:3"}, frame=False), "candidates.csv"),
    # A problem typed in SI, asked for no units by either door: its tables in
    # SI, its values as typed.
    ("grid of a thickness and a lane width typed in SI",
     ["sweep", "si.toml", "--vary", "THSPEC(1)=100:200:3", "--vary", "lanew=3.5,3.651"],
     lambda ps: tolvan.sweep(ps[0], {"THSPEC(1)": "100:200:3", "lanew": [3.5, 3.651]}, frame=False),
     "sweep.csv"),
    ("Monte Carlo of a thickness and a lane width typed in SI", ["sweep", "si.toml", "--samples", "30"] +
     dist_args({"THSPEC(1)": "normal(150,5)", "lanew": "uniform(3.4,3.7)"}),
     lambda ps: tolvan.monte_carlo(ps[0], 30, {"THSPEC(1)": "normal(150,5)", "lanew": "uniform(3.4,3.7)"},
                                   frame=False, summary=True), "samples.csv"),
    ("least cost of a thickness typed in SI", ["optimise", "si.toml", "--vary", "THSPEC(1)=100:250:4"],
     lambda ps: tolvan.optimise(ps[0], {"THSPEC(1)": "100:250:4"}, frame=False), "candidates.csv"),
    ("least cost typed in SI, with a bound in mm",
     ["optimise", "si.toml", "--vary", "THSPEC(1)=100:250:4", "--min", "TH(2)=150"],
     lambda ps: tolvan.optimise(ps[0], {"THSPEC(1)": "100:250:4"}, min=["TH(2)=150"], frame=False),
     "candidates.csv"),
    ("grid of two alternatives in SI", ["sweep", "si.toml", "rigid-si.toml", "--vary", "RELIAB=85:95:3"],
     lambda ps: tolvan.sweep(ps, {"RELIAB": "85:95:3"}, frame=False), "sweep.csv"),
    ("grid of alternatives in SI and customary units: customary",
     ["sweep", "si.toml", "RIGID.DAT", "--vary", "RELIAB=85:95:3"],
     lambda ps: tolvan.sweep(ps, {"RELIAB": "85:95:3"}, frame=False), "sweep.csv"),
    ("Monte Carlo typed in SI asked for in customary units",
     ["sweep", "si.toml", "--samples", "20", "--units", "customary"] + dist_args({"lanew": "uniform(3.4,3.7)"}),
     lambda ps: tolvan.monte_carlo(ps[0], 20, {"lanew": "uniform(3.4,3.7)"}, frame=False, units="customary",
                                   summary=True), "samples.csv"),
    ("grid typed in SI asked for in SI", ["sweep", "si.toml", "--vary", "RELIAB=85:95:3", "--units", "si"],
     lambda ps: tolvan.sweep(ps[0], {"RELIAB": "85:95:3"}, frame=False, units="si"), "sweep.csv"),
    ("least cost of the strategy in SI", ["optimise", "FLEXOV.DAT", "--units", "si"],
     lambda ps: tolvan.optimise(ps[0], frame=False, units="si"), "candidates.csv"),
    ("least cost of a traffic count with a bound", ["optimise", "count.toml", "--vary", "aadt=5000:30000:6",
                                                    "--max", "TH(1)=6.5", "--objective", "initial"],
     lambda ps: tolvan.optimise(ps[0], {"aadt": [5000, 10000, 15000, 20000, 25000, 30000]}, objective="initial",
                                max=["TH(1)=6.5"], frame=False), "candidates.csv"),
    ("grid of axle traffic over two alternatives, one not settling",
     ["sweep", "axles.toml", "raxles.toml", "--vary", "RELIAB=50.17,90", "--vary", "SOFIP=0.4538,0.45"],
     lambda ps: tolvan.sweep(ps, {"RELIAB": [50.17, 90], "SOFIP": [0.4538, 0.45]}, frame=False), "sweep.csv"),
    ("Monte Carlo of axle traffic", ["sweep", "axles.toml", "--samples", "30"] +
     dist_args({"RELIAB": "uniform(85,99)", "PTDES*": "normal(1,0.04)"}),
     lambda ps: tolvan.monte_carlo(ps[0], 30, {"RELIAB": "uniform(85,99)", "PTDES*": "normal(1,0.04)"},
                                   frame=False, summary=True), "samples.csv"),
    ("least cost of axle traffic", ["optimise", "axles.toml", "--vary", "RELIAB=85:99:8"],
     lambda ps: tolvan.optimise(ps[0], {"RELIAB": "85:99:8"}, frame=False), "candidates.csv"),
]


@pytest.mark.parametrize("kind,args,call,table", STUDIES, ids=[s[0] for s in STUDIES])
def test_python_gives_the_numbers_of_the_commands_files(folder, tmp_path, kind, args, call, table):
    out = tmp_path / "out"
    run_tolvan(*args, "-o", out, "-q", cwd=folder)
    names = [a for a in args[1:] if a.endswith((".DAT", ".toml"))]
    got = call(problems(folder, *names))
    if isinstance(got, tuple):
        got, summary = got
        same_table(summary, out / "summary.csv")
    if isinstance(got, tolvan.Optimum):
        same_table(got.candidates, out / table)
        answer = run_tolvan(*args, "-o", tmp_path / "again", "-q", cwd=folder).stdout.decode()
        if got.candidate is None:
            assert "no candidate" in answer
        else:
            winner = ", ".join("%s = %s" % (k, format(v, "g")) for k, v in got.values.items())
            assert "(candidate %d)" % got.candidate in answer and winner in answer
            assert got.problem.text == (tmp_path / "again/best.DAT").read_bytes().decode("ascii")
            assert got.candidates["candidate"][0] == got.candidate and got.candidates["rank"][0] == 1
        return
    same_table(got, out / table)


# The problems, the units asked for (None: neither door asks) and those both
# doors give: the problems' own when every one is in SI or every one in
# customary units, customary for a mix.
RUNS = [
    (["FLEX.DAT", "RIGID.DAT", "FLEXOV.DAT"], "customary", "customary"),
    (["FLEX.DAT", "RIGID.DAT", "FLEXOV.DAT"], "si", "SI"),
    (["FLEX.DAT", "RIGID.DAT", "flex.toml"], None, "customary"),
    (["si.toml", "rigid-si.toml"], None, "SI"),
    (["si.toml", "rigid-si.toml"], "customary", "customary"),
    (["si.toml", "RIGID.DAT", "flex.toml"], None, "customary"),
]


@pytest.mark.parametrize("names,units,given", RUNS)
def test_results_table_and_dicts_are_tolvan_runs(folder, tmp_path, names, units, given):
    asked = ["--units", units] if units else []
    run_tolvan("run", *names, "-o", tmp_path / "run", "--table", tmp_path / "run.csv", "--json",
               tmp_path / "run.json", "-q", *asked, cwd=folder)
    results = tolvan.solve_many(problems(folder, *names))
    written = json.loads((tmp_path / "run.json").read_text())
    written = written if isinstance(written, list) else [written]
    # A result alone is in its own problem's units unless asked: in a mix, the
    # run's choice is asked for.
    mixed = units is None and len({r.to_dict().get("costs_per_m2") is None for r in results}) > 1
    for got, expected in zip(results, written, strict=True):
        assert expected["manifest"]["units"] == given
        assert {k: v for k, v in got.to_dict(units=given.lower() if mixed else units).items() if k != "input"} == \
            {k: v for k, v in expected.items() if k not in ("input", "manifest")}
    # The run's table ends with what names its file (the section's cost, the
    # input's SHA-256, the program and the units), which a problem in memory
    # has not: the rest is the table's.
    with open(tmp_path / "run.csv", newline="") as f:
        rows = list(csv.reader(f))
    own = len([c for c in rows[0] if c in ("section cost ($)", "input SHA-256", "program", "units")])
    assert rows[0][-own:] == ["section cost ($)", "input SHA-256", "program", "units"]
    assert {r[-1] for r in rows[1:]} == {given}
    with open(tmp_path / "results.csv", "w", newline="") as f:
        csv.writer(f, lineterminator="\n").writerows(r[:-own] for r in rows)
    same_table(results.table(frame=False, units=units), tmp_path / "results.csv")


def in_a_fresh_python(script, timeout=120):
    """Runs the script in a new interpreter on the module (the deadlock
    needs a first import), stopped after `timeout` seconds."""
    env = dict(os.environ)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True, text=True,
                          timeout=timeout, env=env)


def test_two_threads_whose_first_call_is_a_study_end():
    script = """
        import sys, threading, tolvan
        p = tolvan.Problem.from_file(sys.argv[1] if len(sys.argv) > 1 else %r)
        start = threading.Barrier(4)
        def sweep():
            start.wait()
            tolvan.sweep(p, {"RELIAB": [90, 95]}, threads=1, frame=False)
        def mc():
            start.wait()
            tolvan.monte_carlo(p, 20, {"RELIAB": "normal(90,2)"}, threads=1, frame=False)
        threads = [threading.Thread(target=f) for f in (sweep, mc, sweep, mc)]
        for t in threads: t.start()
        for t in threads: t.join(30)
        print("alive" if any(t.is_alive() for t in threads) else "ended")
    """ % str(EXAMPLES / "flexible/FLEX.DAT")
    for _ in range(5):
        out = in_a_fresh_python(script, timeout=60)
        assert out.returncode == 0, out.stderr
        assert out.stdout.strip() == "ended"


def test_setting_inputs_while_other_threads_study_the_problem():
    # Setters change RELIAB and ESAL0 between values; each study sees the
    # problem as it stood when it started: a whole problem, solved.
    script = """
        import threading, math, tolvan
        p = tolvan.Problem.from_file(%r)
        tolvan.sweep(p, {"DISRAT": [3]}, frame=False)  # the threads' first calls are not what is tried here
        stop = threading.Event()
        errors = []
        def setter(k):
            i = 0
            while not stop.is_set():
                p["RELIAB"] = 80 + (i + k) %% 19
                p.update({"ESAL0": 400000 + 1000 * (i %% 50), "TITLE(1)": "RUN %%d" %% i})
                i += 1
        def study(k):
            try:
                for n in range(25):
                    if k %% 3 == 0:
                        t = tolvan.sweep(p, {"DISRAT": [3, 5, 7]}, threads=2, frame=False)
                    elif k %% 3 == 1:
                        t = tolvan.monte_carlo(p, 30, {"RMOD*": "normal(1,0.1)"}, threads=2, frame=False)
                    else:
                        t = tolvan.solve_many([p] * 20, threads=2).table(frame=False)
                    assert set(t["status"]) <= {"ok", "review"}, set(t["status"])
                    assert all(x > 0 for x in t["total net present value ($/SY)"])
                    r = p.solve()
                    assert r.ok and 80 <= p["RELIAB"] <= 98
            except Exception as e:
                errors.append(repr(e))
        setters = [threading.Thread(target=setter, args=(k,)) for k in range(2)]
        studies = [threading.Thread(target=study, args=(k,)) for k in range(6)]
        for t in setters + studies: t.start()
        for t in studies: t.join(90)
        stop.set()
        for t in setters: t.join(10)
        print(errors[:3] if errors else "clean")
    """ % str(EXAMPLES / "flexible/FLEX.DAT")
    out = in_a_fresh_python(script, timeout=150)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "clean"
