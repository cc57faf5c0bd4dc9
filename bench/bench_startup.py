#!/usr/bin/env python3
"""Start-up time and memory of the real program under Xvfb.

Medians of several runs: from launch to the first painted sign-in screen (fresh folder), from
launch to a painted year view with its events for a restored user with 10,000 events, and the
peak resident memory of that run. The program reports when a screen reached the display
through its probe file (LUMERA_UI_PROBE).

Usage: bench_startup.py <build folder> [runs]
With LUMERA_BENCH_SHORT=1 it makes one run and judges no budget.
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

EVENTS = 10000
BUDGETS = {"sign-in painted (ms)": 400, "year view painted (ms)": 800, "peak RSS (MB)": 150}


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def painted_after(app, what):
    state = app.wait_probe(f"{what} painted", lambda s: s["painted"].get(what), timeout=60)
    return state["painted"][what] - app.started_at * 1000


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    short = os.environ.get("LUMERA_BENCH_SHORT", "0") not in ("", "0")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else (1 if short else 7)
    program = os.path.join(build, "host", "lumera")
    work = tempfile.mkdtemp(prefix="lumera-bench-")
    # Seeded where syncs cost nothing, then copied to the work folder for every run.
    seed_root = "/dev/shm" if os.path.isdir("/dev/shm") else work
    seed = tempfile.mkdtemp(prefix="lumera-seed-", dir=seed_root)
    x = XServer()
    results = {name: [] for name in BUDGETS}
    try:
        subprocess.run([os.path.join(build, "bench", "lumera_seed"), os.path.join(seed, "data"),
                        str(EVENTS)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        for run in range(runs + 1):  # the first run only warms the caches
            fresh = os.path.join(work, f"fresh{run}")
            app = Lumera(x, program, fresh, os.path.join(work, f"probe-a{run}.json"))
            sign_in = painted_after(app, "auth")
            app.kill()

            restored = os.path.join(work, f"restored{run}")
            shutil.copytree(os.path.join(seed, "data"), restored)
            app = Lumera(x, program, restored, os.path.join(work, f"probe-b{run}.json"))
            year = painted_after(app, "yearViewWithEvents")
            time.sleep(1.0)  # let the first frames settle before reading the peak
            rss = peak_rss_mb(app.process.pid)
            app.kill()
            if run > 0:
                results["sign-in painted (ms)"].append(sign_in)
                results["year view painted (ms)"].append(year)
                results["peak RSS (MB)"].append(rss)
    finally:
        x.close()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(seed, ignore_errors=True)

    print(f"real program under Xvfb, {runs} runs, {EVENTS} events for the restored user")
    failed = False
    for name, values in results.items():
        median = statistics.median(values)
        ok = median < BUDGETS[name]
        failed |= not ok
        print(f"  {name:24} median {median:7.1f}  min {min(values):7.1f}  max {max(values):7.1f}"
              f"  budget < {BUDGETS[name]}  {'ok' if ok else 'OVER'}")
    # One run in the short mode says that the benchmark works, not whether the budget holds.
    return 1 if failed and not short else 0


if __name__ == "__main__":
    sys.exit(main())
