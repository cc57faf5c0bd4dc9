#!/usr/bin/env python3
"""End to end: a held key acts once, with the X server's own key repeat; Page Down and Page
Up page the year by rows of months, Ctrl+G goes to a typed date; the user menu is reached by
keyboard.

The arrow keys move the year view's focus ring by days. A key held down for over a second
makes the X server repeat it many times; the program must move the ring once only.
Tab then walks the page to the user header, Enter opens its menu on "Settings", and Enter
opens Settings.

Usage: test_keys.py <lumera program> <output folder for screenshots>
"""

import datetime
import os
import shutil
import sys
import tempfile
import traceback
import types

from lumera_x11 import Failure, Lumera, XServer, control, hold_key
from test_program import onboard, settled_year_view, sign_up

HOLD_SECONDS = 1.5
MAX_TABS = 30


def focused(app, what, day):
    """Waits until the focus ring is on `day`."""
    expected = day.isoformat()
    return app.wait_probe(what, lambda s: s.get("focusedDate") == expected)


def check_held_key(x, app, key, step):
    before = app.probe()
    start = datetime.date.fromisoformat(before["focusedDate"])
    hold_key(x, key, HOLD_SECONDS)
    # The barrier: key 1 changes the calendar selection. X delivers keys in order, so once
    # its change shows, every repeat of the held key has been handled before it.
    x.key("1")
    state = app.wait_probe("the barrier key",
                           lambda s: sorted(s["selectedCalendars"]) != sorted(before["selectedCalendars"]))
    moved = (datetime.date.fromisoformat(state["focusedDate"]) - start).days
    if moved != step:
        raise Failure(f"holding {key} for {HOLD_SECONDS} s moved the focus by {moved} days "
                      f"instead of {step}")
    print(f"  held {key} for {HOLD_SECONDS} s: the focus moved {moved} day(s)")
    x.key("1")
    app.wait_probe("the selection back",
                   lambda s: sorted(s["selectedCalendars"]) == sorted(before["selectedCalendars"]))


def first_shown_month(state):
    days = sorted(state["days"])
    return datetime.date.fromisoformat(days[0]).replace(day=1) if days else None


def months_between(one, other):
    return (other.year - one.year) * 12 + other.month - one.month


def check_page_keys(x, app):
    before = app.probe()
    ring = datetime.date.fromisoformat(before["focusedDate"])
    top = first_shown_month(before)
    x.key("Next")
    state = app.wait_probe("Page Down", lambda s: s.get("focusedDate") != before["focusedDate"]
                           and first_shown_month(s) != top)
    moved = datetime.date.fromisoformat(state["focusedDate"])
    row = months_between(ring, moved)
    if row not in (2, 3) or months_between(top, first_shown_month(state)) != row:
        raise Failure(f"Page Down moved the ring from {ring} to {moved} and the first month "
                      f"in view from {top} to {first_shown_month(state)}")
    if state["focusedDate"] not in state["days"]:
        raise Failure(f"after Page Down the ring on {moved} is out of view")
    print(f"  Page Down: one row of {row} months, the ring from {ring} to {moved}")
    x.key("Prior")
    state = app.wait_probe("Page Up", lambda s: first_shown_month(s) == top)
    if ring.day <= 28 and state["focusedDate"] != ring.isoformat():
        raise Failure(f"Page Up took the ring to {state['focusedDate']}, not back to {ring}")
    print("  Page Up: back to the row and the day it started from")

    x.key("ctrl+g")
    app.wait_probe("the Go to date field",
                   lambda s: (control(s, name="GoToDateEdit") or {}).get("focus"))
    x.type("2031-05-17")
    x.key("Return")
    state = app.wait_probe("the typed date", lambda s: s.get("focusedDate") == "2031-05-17"
                           and not control(s, name="GoToDateEdit"))
    if "2031-05-17" not in state["days"]:
        raise Failure("Ctrl+G put the ring on 17 May 2031 out of view")
    print("  Ctrl+G: typed 2031-05-17, the view went there with the ring on it")
    x.key("ctrl+Home")
    focused(app, "Ctrl+Home back to today", datetime.date.today())


def header_focused(state):
    header = control(state, name="UserHeaderMenu")
    return header is not None and header["focus"]


def check_user_menu_by_keyboard(x, app):
    for tabs in range(1, MAX_TABS + 1):
        x.key("Tab")
        try:
            app.wait_probe("the user header's focus", header_focused, timeout=1.5)
            break
        except Failure:
            continue
    else:
        raise Failure(f"{MAX_TABS} presses of Tab never reached the user header")
    print(f"  Tab reached the user header after {tabs} presses")
    x.key("Return")
    app.wait_probe("the user menu", lambda s: control(s, name="UserMenu"))
    x.key("Return")
    app.wait_probe("Settings", lambda s: control(s, name="SettingsDialog")
                   and not control(s, name="UserMenu"))
    print("  Enter opened the menu, Enter on its first item opened Settings")
    x.key("Escape")
    app.wait_probe("Settings closed", lambda s: not control(s, name="SettingsDialog"))


def main():
    program, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="lumera-e2e-keys-")
    x = XServer()
    app = None
    try:
        app = Lumera(x, program, os.path.join(work, "data"), os.path.join(work, "probe.json"))
        run = types.SimpleNamespace(x=x)  # what the shared steps need of a run
        sign_up(run, app)
        onboard(run, app)
        settled_year_view(app)
        app.focus()
        today = datetime.date.today()
        x.key("Right")
        focused(app, "the ring on tomorrow", today + datetime.timedelta(days=1))
        check_held_key(x, app, "Right", 1)
        check_held_key(x, app, "Down", 7)
        check_held_key(x, app, "Left", -1)
        check_page_keys(x, app)
        check_user_menu_by_keyboard(x, app)
        app.focus()
        x.key("ctrl+q")
        if app.wait_exit() != 0:
            raise Failure(f"Lumera exited with {app.process.returncode} after Ctrl+Q")
    except Exception:
        traceback.print_exc()
        if app:
            app.kill()
            print(app.output())
        return 1
    finally:
        if app:
            app.kill()
        x.close()
        shutil.rmtree(work, ignore_errors=True)
    print("held keys act once; the page keys and Ctrl+G move the year; the user menu opens "
          "Settings by keyboard")
    return 0


if __name__ == "__main__":
    sys.exit(main())
