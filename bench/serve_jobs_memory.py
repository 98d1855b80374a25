#!/usr/bin/python3
"""The memory of `tolvan serve` over large jobs and many polls of their
results.

    bench/serve_jobs_memory.py build/tolvan examples/flexible/FLEX.DAT
    bench/serve_jobs_memory.py build/tolvan examples/flexible/FLEX.DAT --polls 40 --values 200000

The server is started on a scratch folder; then, one after another, a
least-cost job over VALUES values of RELIAB (200,000 by default, the most a
job solves), a sweep of as many and a Monte Carlo of as many samples are
started and followed to their end (a poll every 0.2 s, as the page polls);
after each, POLLS clients (40) at once fetch its result (the first page of
its rows and its charts) and every page of its rows is fetched once. The
server's peak resident memory (VmHWM from /proc) is reported after each
stage, with its resident memory at the end; the goal is a peak within
400 MB.
"""
import argparse
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time


def memory_kib(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class Server:
    def __init__(self, tolvan, folder):
        self.process = subprocess.Popen([tolvan, "serve", folder, "--port", "0"], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        address = self.process.stdout.readline().strip()
        self.port = int(address.split(":")[2].split("/")[0])
        self.token = address.replace("#", "?").split("token=")[1]

    def request(self, method, path, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        headers = {"Authorization": "Bearer " + self.token}
        if body is not None:
            headers["Content-Type"] = "application/json"
        conn.request(method, path, None if body is None else json.dumps(body), headers)
        r = conn.getresponse()
        data = r.read()
        conn.close()
        return r.status, data

    def peak_mib(self):
        return memory_kib(self.process.pid, "VmHWM") / 1024

    def resident_mib(self):
        return memory_kib(self.process.pid, "VmRSS") / 1024

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def run_job(server, request):
    status, data = server.request("POST", "/api/jobs", request)
    if status != 202:
        raise SystemExit("job refused: %d %s" % (status, data[:300]))
    job = json.loads(data)["id"]
    start = time.perf_counter()
    while True:
        status, data = server.request("GET", "/api/jobs/" + job)
        state = json.loads(data)
        if state["state"] != "running":
            break
        time.sleep(0.2)
    return job, state, time.perf_counter() - start


def polls(server, job, count):
    sizes = []

    def one():
        status, data = server.request("GET", "/api/jobs/" + job)
        sizes.append(len(data) if status == 200 else -status)

    threads = [threading.Thread(target=one) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sizes


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("tolvan")
    ap.add_argument("problem", help="an input data file in fixed columns")
    ap.add_argument("--polls", type=int, default=40)
    ap.add_argument("--values", type=int, default=200000)
    ap.add_argument("--page", type=int, default=10000, help="rows a page when every page is fetched")
    a = ap.parse_args()
    with open(a.problem, newline="") as f:
        text = f.read()
    scratch = tempfile.mkdtemp(prefix="tolvan-serve-jobs-")
    server = Server(a.tolvan, scratch)
    try:
        base = {"problem": text, "format": "fixed", "name": os.path.basename(a.problem)}
        n = a.values
        stages = [
            ("least cost over %d values" % n, dict(base, kind="optimise", vary=["RELIAB=50:99:%d" % n])),
            ("sweep of %d values" % n, dict(base, kind="sweep", vary=["RELIAB=50:99:%d" % n])),
            ("Monte Carlo of %d samples" % n, dict(base, kind="montecarlo", samples=n,
                                                   dist=["RELIAB=normal(90,2)", "ESAL0*=lognormal(1,0.3)"])),
        ]
        print("tolvan serve: %.1f MiB resident at the start" % server.resident_mib())
        for what, request in stages:
            job, state, seconds = run_job(server, request)
            result = state.get("result") or {}
            after_job = server.peak_mib()
            sizes = polls(server, job, a.polls)
            after_polls = server.peak_mib()
            rows, kept = result.get("row_count", 0), result.get("rows_kept", 0)
            fetched = 0
            for offset in range(0, kept, a.page):
                status, data = server.request("GET", "/api/jobs/%s?offset=%d&limit=%d" % (job, offset, a.page))
                fetched += len(json.loads(data)["result"]["rows"])
            print("%s: %s in %.1f s, %d rows (%d kept, %d fetched by pages of %d), chart %.1f MB" %
                  (what, state["state"], seconds, rows, kept, fetched, a.page, len(result.get("chart", "")) / 1e6))
            print("  %d polls at once of %.1f MB each; peak %.1f MiB after the job, %.1f MiB after the polls, "
                  "%.1f MiB after every page" % (a.polls, max(sizes) / 1e6, after_job, after_polls,
                                                 server.peak_mib()))
        print("peak %.1f MiB, %.1f MiB resident at the end (goal: a peak within 400 MB)" %
              (server.peak_mib(), server.resident_mib()))
        return 0 if server.peak_mib() * 1.048576 <= 400 else 1
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
