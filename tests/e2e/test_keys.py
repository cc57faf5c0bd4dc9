#!/usr/bin/env python3
"""End to end: a held key acts once, with the X server's own key repeat; the user menu is
reached by keyboard.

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
    print("held keys act once; the user menu opens Settings by keyboard")
    return 0


if __name__ == "__main__":
    sys.exit(main())
