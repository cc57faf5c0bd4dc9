#!/usr/bin/env python3
"""Start-up time and memory of the real program under Xvfb.

Medians of several runs, the cases side by side in one run: from launch to the first painted
sign-in screen (fresh folder), and from launch to a painted year view with its events for a
restored user with
  - recent: EVENTS events over last year, this year and next year;
  - history: the same plus HISTORY events spread over the 40 years before;
  - dense: DENSE events over the same three years;
  - series: the same plus SERIES yearly series begun in the 60 years before (within 1.2x of
    dense, in time and memory);
with the peak resident memory of each. The program reports when a screen reached the display
through its probe file (LUMERA_UI_PROBE).

Usage: bench_startup.py <build folder> [runs]
Settings (environment): LUMERA_BENCH_EVENTS (10000), LUMERA_BENCH_HISTORY (990000),
LUMERA_BENCH_DENSE (100000), LUMERA_BENCH_SERIES (10000); a count of 0 leaves its case out.
With LUMERA_BENCH_SHORT=1 it makes one run with smaller folders and judges no budget.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from lumera_x11 import Lumera, XServer  # noqa: E402

SHORT = os.environ.get("LUMERA_BENCH_SHORT", "0") not in ("", "0")
EVENTS = int(os.environ.get("LUMERA_BENCH_EVENTS", "10000"))
HISTORY = int(os.environ.get("LUMERA_BENCH_HISTORY", "20000" if SHORT else "990000"))
DENSE = int(os.environ.get("LUMERA_BENCH_DENSE", "20000" if SHORT else "100000"))
SERIES = int(os.environ.get("LUMERA_BENCH_SERIES", "2000" if SHORT else "10000"))
YEAR_VIEW_BUDGET_MS = 400
RSS_BUDGET_MB = 150
HISTORY_FACTOR = 1.2


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def painted_after(app, what):
    state = app.wait_probe(f"{what} painted", lambda s: s["painted"].get(what), timeout=120)
    return state["painted"][what] - app.started_at * 1000


def seed(build, folder, count, history=0, series=0):
    started = time.monotonic()
    args = [os.path.join(build, "bench", "lumera_seed"), folder, str(count)]
    if history:
        args += ["--history", str(history)]
    if series:
        args += ["--series", str(series)]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    return time.monotonic() - started


def measure_year_view(x, program, folder, probe):
    app = Lumera(x, program, folder, probe)
    try:
        painted = painted_after(app, "yearViewWithEvents")
        time.sleep(1.0)  # let the first frames settle before reading the peak
        return painted, peak_rss_mb(app.process.pid)
    finally:
        app.kill()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    short = SHORT
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else (1 if short else 7)
    program = os.path.join(build, "host", "lumera")
    work = tempfile.mkdtemp(prefix="lumera-bench-")
    # Seeded where syncs cost nothing; each case opens its folder in every run.
    seed_root = "/dev/shm" if os.path.isdir("/dev/shm") else work
    seeds = tempfile.mkdtemp(prefix="lumera-seed-", dir=seed_root)
    cases = {"recent": (EVENTS, 0, 0), "history": (EVENTS, HISTORY, 0), "dense": (DENSE, 0, 0),
             "series": (DENSE, 0, SERIES)}
    cases = {name: setup for name, setup in cases.items()
             if setup[0] and (name != "history" or HISTORY) and (name != "series" or SERIES)}
    x = XServer()
    sign_in = []
    painted = {name: [] for name in cases}
    rss = {name: [] for name in cases}
    seeded = {}
    try:
        for name, (count, history, series) in cases.items():
            seeded[name] = seed(build, os.path.join(seeds, name), count, history, series)
        for run in range(runs + 1):  # the first run only warms the caches
            app = Lumera(x, program, os.path.join(work, f"fresh{run}"),
                         os.path.join(work, f"probe-a{run}.json"))
            fresh = painted_after(app, "auth")
            app.kill()
            for name in cases:
                ms, mb = measure_year_view(x, program, os.path.join(seeds, name),
                                           os.path.join(work, f"probe-{name}{run}.json"))
                if run > 0:
                    painted[name].append(ms)
                    rss[name].append(mb)
            if run > 0:
                sign_in.append(fresh)
    finally:
        x.close()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(seeds, ignore_errors=True)

    with open("/proc/loadavg") as f:
        load = f.read().split()[:3]
    print(f"real program under Xvfb, {runs} runs, load average {' '.join(load)}")
    for name, (count, history, series) in cases.items():
        print(f"  {name}: {count} recent events + {history} history + {series} yearly series, "
              f"seeded in {seeded[name]:.1f} s")
    failed = False

    def report(label, values, budget):
        nonlocal failed
        median = statistics.median(values)
        ok = budget is None or median < budget
        failed |= not ok
        limit = f"budget < {budget:.0f}" if budget is not None else ""
        print(f"  {label:30} median {median:7.1f}  min {min(values):7.1f}  max {max(values):7.1f}"
              f"  {limit}  {'' if budget is None else ('ok' if ok else 'OVER')}")

    report("sign-in painted (ms)", sign_in, 400)
    for name in cases:
        budget = YEAR_VIEW_BUDGET_MS
        rss_budget = RSS_BUDGET_MB
        # The history and the series each against the same folder without them.
        base = {"history": "recent", "series": "dense"}.get(name)
        if base in cases:
            budget = HISTORY_FACTOR * statistics.median(painted[base])
            if name == "history":
                budget = min(budget, YEAR_VIEW_BUDGET_MS)
            rss_budget = min(rss_budget, HISTORY_FACTOR * statistics.median(rss[base]))
        report(f"{name}: year view painted (ms)", painted[name],
               budget if name != "dense" else None)
        report(f"{name}: peak RSS (MB)", rss[name], rss_budget)
    # One run in the short mode says that the benchmark works, not whether the budget holds.
    return 1 if failed and not short else 0


if __name__ == "__main__":
    sys.exit(main())
