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
from test_program import Run, create_event, onboard, pick_two_days, settled_year_view

PASSWORD = "Correct-horse-7"
SHARED = "ada@example.com"
STRANGER = "grace@example.com"
TRAVELLER = "lin@example.com"
OFFLINE_TITLES = ("Ferry booked", "Hotel moved")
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

    def halt(self):
        """An outage: the server stops, keeping its data."""
        subprocess.run([self.script, "halt", self.folder], check=True, timeout=60)

    def resume(self):
        subprocess.run([self.script, "resume", self.folder], check=True, timeout=60)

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


def banner_shown(state):
    return control(state, name="connectionBanner") is not None


def titles(state):
    return {label["title"] for label in state.get("labels", [])}


def create_titled(run, app, title, first, last):
    state = settled_year_view(app)
    run.x.click(state["days"][first])
    run.x.click(state["days"][last])
    app.wait_probe("the event dialog's title field",
                   lambda s: (c := control(s, name="eventTitle")) and c["focus"])
    run.x.type(title)
    run.x.key("Return")
    # The dialog closes as it does online, and the event shows at once.
    app.wait_probe(f"{title!r} on screen", lambda s: not control(s, name="eventTitle")
                   and title in titles(s))


def test_outage(run, server):
    """The server stops under two programs: both say so, the edits of one wait in its outbox
    across a restart, and reach the other program soon after the server is back."""
    # Without a window manager the earlier windows could cover these two.
    for app in run.apps:
        app.kill()
    os.environ["LUMERA_SERVER"] = server.client
    near_dir = os.path.join(run.work, "near")
    far_dir = os.path.join(run.work, "far")
    near = run.start(near_dir)
    sign_in(run, near, TRAVELLER, create=True)
    onboard(run, near)
    uid = server.query("SELECT id FROM lumera_private.accounts WHERE email = :'p0'", TRAVELLER)
    mark_onboarded(far_dir, uid)
    far = run.start(far_dir)
    sign_in(run, far, TRAVELLER, create=False)
    settled_year_view(far)
    for app in (near, far):
        if banner_shown(app.probe()):
            raise Failure("the banner shows while the server answers")

    server.halt()
    for app, where in ((near, "near"), (far, "far")):
        state = app.wait_probe(f"the banner on the {where} program", banner_shown, timeout=15)
    text = control(state, name="connectionBanner")["text"]
    if text != "Can't reach the server: changes will be saved when it is back":
        raise Failure(f"the banner says {text!r}")
    run.screenshot("e2e_server_offline_banner")

    to_front(run, near)
    state = settled_year_view(near)
    first, last = pick_two_days(state)
    later = sorted(d for d in state["days"] if d > last)
    create_titled(run, near, OFFLINE_TITLES[0], first, last)
    create_titled(run, near, OFFLINE_TITLES[1], later[0], later[1])
    print("  two events made while the server is away")
    # Two windows without a window manager do not hand the keyboard over reliably (Ctrl+Q
    # may reach the other program): the program is stopped hard, the harder case for an
    # outbox that must survive quitting.
    near.kill()
    outbox = os.path.join(near_dir, "outbox.db")
    if os.stat(outbox).st_mode & 0o077:
        raise Failure(f"the outbox {outbox} is readable by others")

    near = run.start(near_dir)
    near.wait_probe("the restarted program, still offline",
                    lambda s: s["screen"] == "calendar" and banner_shown(s), timeout=30)
    server.resume()
    back_at = time.monotonic()
    far.wait_probe("both edits on the other program",
                   lambda s: set(OFFLINE_TITLES) <= titles(s), timeout=3)
    print(f"  both edits on the other program {time.monotonic() - back_at:.2f} s after the "
          "server was back")
    far.wait_probe("the banner to go", lambda s: not banner_shown(s), timeout=5)
    near.wait_probe("the banner to go on the restarted program", lambda s: not banner_shown(s),
                    timeout=5)
    for title in OFFLINE_TITLES:
        copies = server.query("SELECT count(*) FROM lumera.documents WHERE owner = :'p0' "
                              "AND data ->> 'title' = :'p1'", uid, title)
        if copies != "1":
            raise Failure(f"{copies} copies of {title!r} are on the server")
    run.screenshot("e2e_server_back")


def main():
    program, out_dir, source = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out_dir, exist_ok=True)
    server = Server(source)
    run = Run(program, out_dir)

    def checks():
        print("two machines on one server")
        test_two_machines(run, server)
        print("an outage under two programs")
        test_outage(run, server)

    try:
        status = run_checks(run, checks, "e2e_server_failure")
    finally:
        server.close()
    if status == 0:
        print("server-mode end-to-end checks passed")
    return status

if __name__ == "__main__":
    sys.exit(main())
