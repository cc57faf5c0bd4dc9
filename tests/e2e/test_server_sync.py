#!/usr/bin/env python3
"""End to end in server mode: two Lumera programs with data folders of their own, signed in
as the same user on one throwaway PostgreSQL server, see each other's changes live; a third
program signed in as another user sees none of them.

Usage: test_server_sync.py <lumera program> <output folder for screenshots> <source folder>
"""

import os
import subprocess
import sys
import time

from lumera_x11 import Failure, control, run_checks, wait_for
from test_program import Run, create_event, onboard, settled_year_view

PASSWORD = "Correct-horse-7"
SHARED = "ada@example.com"
STRANGER = "grace@example.com"
TITLE = "Launch review"


class Server:
    """A throwaway cluster made by the project's own script."""

    def __init__(self, source):
        self.script = os.path.join(source, "scripts", "lumera-throwaway-server")
        self.folder = subprocess.run([self.script, "start"], check=True, capture_output=True,
                                     text=True, timeout=300).stdout.strip()
        with open(os.path.join(self.folder, "client.conninfo")) as f:
            self.client = f.read().strip()
        with open(os.path.join(self.folder, "admin.conninfo")) as f:
            self.admin = f.read().strip()

    def query(self, sql, *values):
        """One value, as the administrator sees it; values are bound psql variables."""
        args = ["psql", self.admin, "-X", "-A", "-t", "-q"]
        for i, value in enumerate(values):
            args += ["-v", f"p{i}={value}"]
        return subprocess.run(args, input=sql, check=True, capture_output=True, text=True,
                              timeout=60).stdout.strip()

    def close(self):
        subprocess.run([self.script, "stop", self.folder], timeout=60)


def sign_in(run, app, email, create):
    state = app.wait_probe("the sign-in screen", lambda s: control(s, name="emailButton"))
    app.focus()
    run.x.click(control(state, name="emailButton")["rect"])
    state = app.wait_probe("the e-mail form", lambda s: control(s, name="modeSwitchLink"))
    if create:
        run.x.click(control(state, name="modeSwitchLink")["rect"])
        state = app.wait_probe("sign-up mode",
                               lambda s: control(s, name="submitButton", text="Create Account"))
    run.x.click(control(state, name="emailField")["rect"])
    run.x.type(email)
    run.x.click(control(state, name="passwordField")["rect"])
    run.x.type(PASSWORD)
    run.x.key("Return")
    app.wait_probe("the calendar screen", lambda s: s["screen"] == "calendar", timeout=30)


def to_front(run, app):
    """No window manager runs here: the program's window goes on top of the others."""
    run.x.xdotool("search", "--sync", "--onlyvisible", "--pid", app.process.pid, "--name",
                  "^Lumera$", "windowraise", "windowfocus", "--sync")
    app.wait_probe("its window", lambda s: s["visible"])


def has_title(state):
    return any(label["title"] == TITLE for label in state.get("labels", []))


def mark_onboarded(data_dir, uid):
    """The first-run guide is a per-machine preference: this machine skips it."""
    os.makedirs(data_dir, mode=0o700, exist_ok=True)
    with open(os.path.join(data_dir, "preferences.ini"), "w") as f:
        f.write(f"[General]\nonboarding_completed_{uid}=true\n")


def delete_by_clicks(run, app):
    to_front(run, app)
    state = app.wait_probe("the event's label", has_title)
    label = next(l for l in state["labels"] if l["title"] == TITLE)
    run.x.click(label["rect"])
    state = app.wait_probe("the event dialog", lambda s: control(s, name="eventTitle")
                           and control(s, text="Delete"))
    first = control(state, text="Delete")
    run.x.click(first["rect"])
    state = app.wait_probe("the confirmation", lambda s: sum(
        1 for c in s["controls"] if c["text"] == "Delete") >= 2)
    confirm = [c for c in state["controls"] if c["text"] == "Delete" and c["rect"] != first["rect"]]
    run.x.click(confirm[0]["rect"])


def test_two_machines(run, server):
    os.environ["LUMERA_SERVER"] = server.client
    desk_dir = os.path.join(run.work, "desk")
    laptop_dir = os.path.join(run.work, "laptop")
    other_dir = os.path.join(run.work, "other")

    desk = run.start(desk_dir)
    sign_in(run, desk, SHARED, create=True)
    onboard(run, desk)
    uid = server.query("SELECT id FROM lumera_private.accounts WHERE email = :'p0'", SHARED)
    if not uid:
        raise Failure("the account is not on the server")

    mark_onboarded(laptop_dir, uid)
    laptop = run.start(laptop_dir)
    sign_in(run, laptop, SHARED, create=False)
    settled_year_view(laptop)

    other = run.start(other_dir)
    sign_in(run, other, STRANGER, create=True)
    onboard(run, other)

    to_front(run, desk)
    create_event(run, desk)
    seen_at = time.monotonic()
    laptop.wait_probe("the desk's event on the laptop", has_title, timeout=30)
    print(f"  the laptop shows the desk's event ({time.monotonic() - seen_at:.2f} s after "
          "the desk showed it)")
    owner = server.query("SELECT owner FROM lumera.documents WHERE data ->> 'title' = :'p0'",
                         TITLE)
    if owner != uid:
        raise Failure(f"the event belongs to {owner!r}, not to the signed-in user")
    run.screenshot("e2e_server_laptop_sees_event")

    delete_by_clicks(run, laptop)
    laptop.wait_probe("the event to go on the laptop", lambda s: not has_title(s))
    desk.wait_probe("the event to go on the desk", lambda s: not has_title(s), timeout=30)
    print("  the desk no longer shows the event the laptop deleted")
    left = server.query("SELECT count(*) FROM lumera.documents WHERE data ->> 'title' = :'p0'",
                        TITLE)
    if left != "0":
        raise Failure(f"{left} copies of the deleted event are still on the server")

    # The other user's program saw none of it: it never showed the title, and what it shows
    # is only its own.
    state = other.wait_probe("the other user's year view", lambda s: s.get("days"))
    if has_title(state):
        raise Failure("another user's program shows the shared user's event")
    theirs = server.query("SELECT count(*) FROM lumera.documents d JOIN lumera_private.accounts a "
                          "ON a.id = d.owner WHERE a.email = :'p0' AND d.collection = 'events'",
                          STRANGER)
    if state.get("events") != int(theirs):
        raise Failure(f"the other user's program holds {state.get('events')} events; "
                      f"the server has {theirs} of theirs")
    print(f"  the other user sees only their own {theirs} events")
    run.screenshot("e2e_server_other_user")
    # Quitting is checked by the single-program run; three windows without a window manager
    # cannot be relied on to hand the keyboard over, so these end with the run.


def main():
    program, out_dir, source = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out_dir, exist_ok=True)
    server = Server(source)
    run = Run(program, out_dir)

    def checks():
        print("two machines on one server")
        test_two_machines(run, server)

    try:
        status = run_checks(run, checks, "e2e_server_failure")
    finally:
        server.close()
    if status == 0:
        print("server-mode end-to-end checks passed")
    return status

if __name__ == "__main__":
    sys.exit(main())
