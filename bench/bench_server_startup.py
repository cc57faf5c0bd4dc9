#!/usr/bin/env python3
"""Start-up of the real program in server mode against the embedded database, same run.

A user with 10,000 events, signed in already: from launch to the painted year view with its
events, on the embedded SQLite database (seeded by lumera_seed) and on a throwaway
PostgreSQL server (the same kind of events, written through the client role under the
user's session). Budget: the server start within 1.5 times the SQLite start.

Usage: bench_server_startup.py <build folder> [runs]
"""

import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from lumera_x11 import Lumera, XServer  # noqa: E402

EVENTS = 10000
RATIO_BUDGET = 1.5
SEED_SQL = """
SELECT set_config('lumera.session', :'token', false);
INSERT INTO lumera.documents (collection, id, data)
SELECT 'calendars', 'calendar-' || c, jsonb_build_object(
    'name', 'Calendar ' || c, 'ownerId', :'uid', 'color', '#6f97b8', 'emoji', '📅',
    'createdAt', jsonb_build_object('$timestamp', jsonb_build_array(1767225600, 0)))
FROM generate_series(0, 4) c;
INSERT INTO lumera.documents (collection, id, data)
SELECT 'events', 'event-' || n, jsonb_build_object(
    'userId', :'uid', 'title', 'Event number ' || n || ' with a title',
    'calendarId', 'calendar-' || (n % 5), 'emoji', '📅', 'shared', false,
    'categoryColor', '#6f97b8', 'sharedWithUserIds', '[]'::jsonb,
    'sharedWithEmails', '[]'::jsonb,
    'dateStart', jsonb_build_object('date', 1 + n % 28, 'month', (n / 28) % 12,
                                    'year', extract(year FROM now())::int),
    'dateEnd', jsonb_build_object('date', 1 + n % 28, 'month', (n / 28) % 12,
                                  'year', extract(year FROM now())::int),
    'todos', '[]'::jsonb,
    'startDay', day, 'endDay', day)
FROM generate_series(1, :events) n,
     LATERAL (SELECT to_char(make_date(extract(year FROM now())::int, (n / 28) % 12 + 1,
                                       1 + n % 28), 'J')::int AS day) d;
"""


def psql(connection, sql, **variables):
    args = ["psql", connection, "-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1"]
    for name, value in variables.items():
        args += ["-v", f"{name}={value}"]
    return subprocess.run(args, input=sql, check=True, capture_output=True, text=True).stdout


def painted_after(app, what):
    state = app.wait_probe(f"{what} painted", lambda s: s["painted"].get(what), timeout=120)
    return state["painted"][what] - app.started_at * 1000


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else (1 if os.environ.get("LUMERA_BENCH_SHORT") else 5)
    program = os.path.join(build, "host", "lumera")
    script = os.path.join(here, "..", "scripts", "lumera-throwaway-server")
    work = tempfile.mkdtemp(prefix="lumera-bench-server-")
    folder = subprocess.run([script, "start"], check=True, capture_output=True,
                            text=True).stdout.strip()
    x = XServer()
    times = {"sqlite": [], "server": []}
    try:
        with open(os.path.join(folder, "client.conninfo")) as f:
            client = f.read().strip()
        row = psql(client, "SELECT token || '|' || uid FROM lumera.sign_up('bench@example.org', "
                           "'password-1')").strip()
        token, uid = row.split("|")
        psql(client, SEED_SQL, token=token, uid=uid, events=EVENTS)
        session = {"server": hashlib.sha256(client.encode()).hexdigest(), "token": token,
                   "user": {"uid": uid, "email": "bench@example.org", "displayName": "",
                            "photoUrl": "", "providerIds": ["password"]}}
        sqlite_seed = os.path.join(work, "sqlite-seed")
        subprocess.run([os.path.join(build, "bench", "lumera_seed"), sqlite_seed, str(EVENTS)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        for run in range(runs + 1):  # the first run only warms the caches
            data = os.path.join(work, f"sqlite{run}")
            shutil.copytree(sqlite_seed, data)
            os.environ.pop("LUMERA_SERVER", None)
            app = Lumera(x, program, data, os.path.join(work, f"probe-s{run}.json"))
            sqlite_ms = painted_after(app, "yearViewWithEvents")
            app.kill()

            data = os.path.join(work, f"server{run}")
            os.makedirs(data, mode=0o700)
            with open(os.path.join(data, "server-session.json"), "w") as f:
                json.dump(session, f)
            with open(os.path.join(data, "preferences.ini"), "w") as f:
                f.write(f"[General]\nonboarding_completed_{uid}=true\n")
            os.environ["LUMERA_SERVER"] = client
            app = Lumera(x, program, data, os.path.join(work, f"probe-p{run}.json"))
            server_ms = painted_after(app, "yearViewWithEvents")
            app.kill()
            os.environ.pop("LUMERA_SERVER", None)
            if run > 0:
                times["sqlite"].append(sqlite_ms)
                times["server"].append(server_ms)
    finally:
        x.close()
        subprocess.run([script, "stop", folder])
        shutil.rmtree(work, ignore_errors=True)

    sqlite = statistics.median(times["sqlite"])
    server = statistics.median(times["server"])
    ratio = server / sqlite
    print(f"start to painted year view, {EVENTS} events, {runs} runs (medians)")
    print(f"  embedded SQLite  {sqlite:7.1f} ms  (min {min(times['sqlite']):.1f}, "
          f"max {max(times['sqlite']):.1f})")
    print(f"  server mode      {server:7.1f} ms  (min {min(times['server']):.1f}, "
          f"max {max(times['server']):.1f})")
    print(f"  ratio {ratio:.2f}  budget < {RATIO_BUDGET}  {'ok' if ratio < RATIO_BUDGET else 'OVER'}")
    # One run of each in short mode is a check that the benchmark works, not a figure to judge.
    return 0 if ratio < RATIO_BUDGET or os.environ.get("LUMERA_BENCH_SHORT") else 1


if __name__ == "__main__":
    sys.exit(main())
