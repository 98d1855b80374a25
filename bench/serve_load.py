#!/usr/bin/python3
"""Load test of `tolvan serve` on the loopback address, bounded in count and time.

    bench/serve_load.py build/tolvan examples            # 100 clients for 20 s
    bench/serve_load.py build/tolvan examples --clients 50 --seconds 10

CLIENTS clients (at most 400), each on its own keep-alive connection, post
the example problems (fixed columns) to POST /api/solve over and over for
SECONDS seconds (at most 120). Every answer is checked against what
`tolvan run --json` gives for the same problem; the solve's latency
percentiles, the throughput, and the server's resident memory (at the start,
its highest, at the end; from /proc) are reported, with the throughput of
`tolvan run` for the same problems (COPIES files of them, written out with
their three files each, on all cores) beside it. Meanwhile IDLE connections
that send nothing and as many that send half a request are held open: they
must not stop the others being served.

The clients run in several processes (Python's threads share one lock), so
the numbers measure the server, not the client, as far as this machine's
cores allow; the server and the clients share the cores.
"""
import argparse
import glob
import http.client
import json
import multiprocessing
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def client_process(port, token, problems, expected, deadline, threads, queue):
    latencies, wrong, errors = [], [0], [0]
    lock = threading.Lock()

    def one(k):
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        mine, bad, err = [], 0, 0
        i = k
        while time.monotonic() < deadline:
            name, body = problems[i % len(problems)]
            i += 1
            t0 = time.perf_counter()
            try:
                conn.request("POST", "/api/solve?format=fixed&name=" + name, body,
                             {"Authorization": "Bearer " + token, "Content-Type": "text/plain"})
                r = conn.getresponse()
                data = r.read()
            except (OSError, http.client.HTTPException):
                err += 1
                conn.close()
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                continue
            mine.append(time.perf_counter() - t0)
            got = json.loads(data) if r.status == 200 else None
            if got is not None:
                got.pop("input", None)
            if got != expected[name]:
                bad += 1
        conn.close()
        with lock:
            latencies.extend(mine)
            wrong[0] += bad
            errors[0] += err

    ts = [threading.Thread(target=one, args=(k,)) for k in range(threads)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    queue.put((latencies, wrong[0], errors[0]))


def percentile(sorted_values, p):
    if not sorted_values:
        return float("nan")
    k = (len(sorted_values) - 1) * p / 100.0
    lo = int(k)
    hi = min(lo + 1, len(sorted_values) - 1)
    return sorted_values[lo] + (sorted_values[hi] - sorted_values[lo]) * (k - lo)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("tolvan")
    ap.add_argument("examples")
    ap.add_argument("--clients", type=int, default=100)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--idle", type=int, default=10)
    ap.add_argument("--copies", type=int, default=2000)
    ap.add_argument("--processes", type=int, default=max(1, (os.cpu_count() or 2) // 2),
                    help="client processes the clients are spread over")
    a = ap.parse_args()
    clients = max(1, min(a.clients, 400))
    seconds = max(1.0, min(a.seconds, 120.0))
    idle = max(0, min(a.idle, 50))

    files = sorted(glob.glob(os.path.join(a.examples, "*", "*.DAT")))
    files = [f for f in files if os.path.basename(f) not in ("TOLVAN1N.DAT", "TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT")]
    scratch = tempfile.mkdtemp(prefix="tolvan-serve-load-")
    try:
        problems, expected = [], {}
        for f in files:
            name = os.path.basename(f)
            with open(f, newline="") as fh:
                body = fh.read()
            out = os.path.join(scratch, "ref-" + name)
            r = subprocess.run([a.tolvan, "run", f, "-o", out, "--table", out + ".csv", "--json", "-", "-q"],
                               capture_output=True, text=True, timeout=60)
            j = json.loads(r.stdout)[0]
            j.pop("input", None)
            problems.append((name, body))
            expected[name] = j

        # tolvan run on COPIES files of the same problems, on all cores.
        many = os.path.join(scratch, "many")
        os.makedirs(many)
        for i in range(a.copies):
            name, body = problems[i % len(problems)]
            with open(os.path.join(many, "P%05d.DAT" % i), "w", newline="") as fh:
                fh.write(body)
        t0 = time.perf_counter()
        subprocess.run([a.tolvan, "run", many, "-o", os.path.join(scratch, "many-out"), "-q"], check=True,
                       capture_output=True, timeout=300)
        run_rate = a.copies / (time.perf_counter() - t0)

        project = os.path.join(scratch, "project")
        os.makedirs(project)
        server = subprocess.Popen([a.tolvan, "serve", project, "--port", "0"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        try:
            address = server.stdout.readline().strip()
            port = int(address.split(":")[2].split("/")[0])
            token = address.split("token=")[1]
            held = []
            for i in range(2 * idle):
                s = socket.create_connection(("127.0.0.1", port))
                if i % 2:
                    s.sendall(b"POST /api/solve HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: 9000\r\n\r\nab" % port)
                held.append(s)
            rss = [rss_kib(server.pid)]
            procs_n = min(clients, a.processes)
            per = [clients // procs_n + (1 if k < clients % procs_n else 0) for k in range(procs_n)]
            q = multiprocessing.Queue()
            deadline = time.monotonic() + seconds
            start = time.perf_counter()
            procs = [multiprocessing.Process(target=client_process, args=(port, token, problems, expected, deadline, n, q))
                     for n in per]
            for p in procs:
                p.start()
            while time.monotonic() < deadline:
                time.sleep(1)
                rss.append(rss_kib(server.pid))
            results = [q.get(timeout=60) for _ in procs]
            for p in procs:
                p.join(timeout=30)
            elapsed = time.perf_counter() - start
            rss.append(rss_kib(server.pid))
            for s in held:
                s.close()
        finally:
            server.terminate()
            server.wait(timeout=15)

        lat = sorted(x for r in results for x in r[0])
        wrong = sum(r[1] for r in results)
        errors = sum(r[2] for r in results)
        rate = len(lat) / elapsed
        print("tolvan serve, %d clients for %.0f s (%d idle and %d half-open connections held), %d client processes:"
              % (clients, seconds, idle, idle, procs_n))
        print("  %d solves, %d wrong answers, %d failed requests" % (len(lat), wrong, errors))
        print("  latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms" %
              (1e3 * percentile(lat, 50), 1e3 * percentile(lat, 99), 1e3 * (lat[-1] if lat else float("nan"))))
        print("  throughput: %.0f solves/s; tolvan run on %d files of the same problems: %.0f problems/s (%.2fx)"
              % (rate, a.copies, run_rate, run_rate / rate if rate else float("inf")))
        print("  server memory (resident): %.1f MiB at the start, %.1f MiB at most, %.1f MiB at the end"
              % (rss[0] / 1024, max(rss) / 1024, rss[-1] / 1024))
        return 0 if wrong == 0 and errors == 0 and lat else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
