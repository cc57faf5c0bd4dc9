#!/usr/bin/env python3
"""End to end: the built program under a real X server, driven by real input events.

Usage: test_program.py <lumera program> <output folder for screenshots>
"""

import datetime
import hashlib
import json
import os
import shutil
import sqlite3
import sys
import tempfile
import time

from lumera_x11 import Failure, Lumera, XServer, control, run_checks, wait_for

EMAIL = "ada@example.com"
PASSWORD = "Correct-horse-7"
TITLE = "Launch review"


class Run:
    def __init__(self, program, out_dir):
        self.program = program
        self.out_dir = out_dir
        self.work = tempfile.mkdtemp(prefix="lumera-e2e-")
        self.x = XServer()
        self.apps = []

    def start(self, data_dir):
        probe = os.path.join(self.work, f"probe{len(self.apps)}.json")
        app = Lumera(self.x, self.program, data_dir, probe)
        self.apps.append(app)
        return app

    def screenshot(self, name):
        path = os.path.join(self.out_dir, name + ".png")
        self.x.screenshot(path)
        print(f"  screenshot {path}")

    def close(self):
        for app in self.apps:
            app.kill()
        self.x.close()
        shutil.rmtree(self.work, ignore_errors=True)


def sign_up(run, app):
    state = app.wait_probe("the sign-in screen", lambda s: control(s, name="emailButton"))
    app.focus()
    run.x.click(control(state, name="emailButton")["rect"])
    state = app.wait_probe("the e-mail form", lambda s: control(s, name="modeSwitchLink"))
    run.x.click(control(state, name="modeSwitchLink")["rect"])
    state = app.wait_probe("sign-up mode", lambda s: control(s, name="submitButton", text="Create Account"))
    run.x.click(control(state, name="emailField")["rect"])
    run.x.type(EMAIL)
    run.x.click(control(state, name="passwordField")["rect"])
    run.x.type(PASSWORD)
    run.x.key("Return")
    app.wait_probe("the calendar screen", lambda s: s["screen"] == "calendar", timeout=30)


def onboard(run, app):
    state = app.wait_probe("the first-run guide", lambda s: control(s, name="GetStartedButton"))
    run.x.click(control(state, name="GetStartedButton")["rect"])
    # Each step cross-fades in: click only once the previous one has gone.
    state = app.wait_probe("the week-start step", lambda s: control(s, name="MondayOption")
                           and not control(s, name="GetStartedButton"))
    run.x.click(control(state, name="MondayOption")["rect"])
    run.x.click(control(state, name="ContinueButton")["rect"])
    state = app.wait_probe("the calendars step", lambda s: control(s, name="chip-work")
                           and not control(s, name="MondayOption"))
    run.x.click(control(state, name="chip-work")["rect"])
    run.x.click(control(state, name="CreateButton")["rect"])
    app.wait_probe("the sample events", lambda s: not s.get("onboarding") and s.get("events", 0) >= 2)


def pick_two_days(state):
    """Today and a later visible day (today lies in the view the program opens on)."""
    days = state["days"]
    today = datetime.date.today()
    first = today.isoformat()
    if first not in days:
        raise Failure(f"today {first} is not in view: {sorted(days)[:1]}..{sorted(days)[-1:]}")
    later = [d for d in sorted(days) if d > first]
    if not later:
        raise Failure("no day after today is in view")
    return first, later[min(2, len(later) - 1)]


def settled_year_view(app):
    """The year view once two snapshots a moment apart place the days alike."""
    def settled():
        before = app.wait_probe("the year view", lambda s: s.get("days"))
        time.sleep(0.2)
        after = app.probe()
        return after if after and after.get("days") == before["days"] else None
    return wait_for("the year view to stop moving", settled)


def create_event(run, app):
    state = settled_year_view(app)
    first, last = pick_two_days(state)
    run.x.click(state["days"][first])
    run.x.click(state["days"][last])
    app.wait_probe("the event dialog's title field",
                   lambda s: (c := control(s, name="eventTitle")) and c["focus"])
    run.x.type(TITLE)
    run.x.key("Return")
    app.wait_probe("the new event's label",
                   lambda s: not control(s, name="eventTitle")
                   and any(l["title"] == TITLE for l in s.get("labels", [])))
    return first, last


def stored_events(data_dir):
    # Read-only, so that the check cannot change the file the program has open.
    uri = "file:" + os.path.join(data_dir, "lumera.db") + "?mode=ro"
    db = sqlite3.connect(uri, uri=True)
    try:
        rows = db.execute("SELECT id, data FROM documents WHERE collection = 'events'").fetchall()
    finally:
        db.close()
    return {row[0]: json.loads(row[1]) for row in rows}


def stored_day(day):
    """A day as the event documents keep it (months count from 0)."""
    d = datetime.date.fromisoformat(day)
    return {"date": d.day, "month": d.month - 1, "year": d.year}


def check_stored_event(data_dir, first, last):
    mine = [e for e in stored_events(data_dir).values() if e.get("title") == TITLE]
    if len(mine) != 1:
        raise Failure(f"expected one stored '{TITLE}', found {len(mine)}")
    event = mine[0]
    expected = {"dateStart": stored_day(first), "dateEnd": stored_day(last),
                "calendarId": "general"}
    wrong = {k: event.get(k) for k, v in expected.items() if event.get(k) != v}
    if wrong or not event.get("userId"):
        raise Failure(f"stored event {event} differs from {expected}")
    print(f"  stored: {json.dumps(event, ensure_ascii=False)}")


def test_a_day_with_the_program(run):
    data_dir = os.path.join(run.work, "data")
    app = run.start(data_dir)
    sign_up(run, app)
    onboard(run, app)
    first, last = create_event(run, app)
    check_stored_event(data_dir, first, last)
    run.screenshot("e2e_event_created")

    # Closing the window only hides it: the program keeps running.
    run.x.key("ctrl+w")
    app.wait_probe("the window to hide", lambda s: not s["visible"])
    time.sleep(0.3)
    app.check_alive()

    # A second launch shows the first program's window again and exits.
    second = run.start(data_dir)
    if second.wait_exit() != 0:
        raise Failure(f"second launch exited with {second.process.returncode}")
    app.wait_probe("the window to come back with the event",
                   lambda s: s["visible"] and any(l["title"] == TITLE for l in s.get("labels", [])))
    run.screenshot("e2e_window_reopened")

    app.focus()
    run.x.key("ctrl+q")
    if app.wait_exit() != 0:
        raise Failure(f"Lumera exited with {app.process.returncode} after Ctrl+Q")

    # Still signed in after a restart, and the event is still there.
    again = run.start(data_dir)
    again.wait_probe("the restored user's event",
                     lambda s: s["screen"] == "calendar" and not s.get("onboarding")
                     and any(l["title"] == TITLE for l in s.get("labels", [])), timeout=30)
    run.screenshot("e2e_restarted")
    again.focus()
    run.x.key("ctrl+q")
    if again.wait_exit() != 0:
        raise Failure("Lumera did not quit cleanly after the restart")
    check_stored_event(data_dir, first, last)
    return data_dir


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def test_damaged_database(run, good_data_dir, kind):
    data_dir = os.path.join(run.work, "damaged-" + kind)
    os.makedirs(data_dir)
    database = os.path.join(data_dir, "lumera.db")
    if kind == "not-a-database":
        with open(database, "wb") as f:
            f.write(b"These are my notes, not a database.\n" * 200)
    else:
        with open(os.path.join(good_data_dir, "lumera.db"), "rb") as f:
            whole = f.read()
        with open(database, "wb") as f:
            f.write(whole[: len(whole) // 2 + 100])
    before = digest(database)

    app = run.start(data_dir)
    state = app.wait_probe("the start-up message",
                           lambda s: s["screen"] == "startupError" and "startupError" in s["painted"])
    texts = " ".join(c["text"] for c in state["controls"])
    if "lumera.db" not in texts:
        raise Failure(f"the message does not name the file: {texts!r}")
    print(f"  message: {texts.strip()}")
    run.screenshot("e2e_damaged_" + kind.replace("-", "_"))
    time.sleep(0.5)
    app.check_alive()
    app.focus()
    run.x.key("ctrl+q")
    if app.wait_exit() != 0:
        raise Failure("Lumera did not quit cleanly from the message")
    if digest(database) != before:
        raise Failure("the damaged file was changed")


def main():
    program, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    run = Run(program, out_dir)

    def checks():
        print("a day with the program")
        good = test_a_day_with_the_program(run)
        for kind in ("not-a-database", "truncated"):
            print("damaged database:", kind)
            test_damaged_database(run, good, kind)

    if run_checks(run, checks, "e2e_failure") != 0:
        return 1
    print("all end-to-end checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
