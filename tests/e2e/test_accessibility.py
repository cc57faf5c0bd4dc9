#!/usr/bin/env python3
"""End to end through the accessibility bus: the real program under its own Xvfb, read and
driven the way a screen reader user does it, with real X input (xdotool) and AT-SPI.

Usage (inside a session bus): dbus-run-session -- test_accessibility.py <lumera> <out folder>
"""

import datetime
import json
import os
import shutil
import sqlite3
import sys
import tempfile
import traceback

from lumera_atspi import (BUTTON_ROLES, AccessibilityBus, AccessibleLumera, StateEvents,
                          ancestors, center, describe, dump, find, is_showing, name, named, nodes,
                          role, walk_settled)
from lumera_x11 import Failure, XServer

EMAIL = "grace@example.com"
PASSWORD = "Correct-horse-7"
TITLE = "Keyboard review"


def full_date(day):
    """A day as the year view's cells name it: "Tuesday, 15 December 2026"."""
    return f"{day:%A}, {day.day} {day:%B %Y}"


class Run:
    def __init__(self, program, out_dir):
        self.out_dir = out_dir
        self.work = tempfile.mkdtemp(prefix="lumera-a11y-")
        self.data_dir = os.path.join(self.work, "data")
        self.bus = AccessibilityBus()
        self.x = XServer()
        self.app = AccessibleLumera(self.x, program, self.data_dir,
                                    os.path.join(self.work, "lumera.log"))
        self.ui = self.bus.application(self.app.process.pid)
        self.focus = StateEvents()
        self.unchecked = StateEvents("checked", gained=False)
        self.checked = StateEvents("checked")

    def click(self, node):
        self.app.check_alive()
        self.x.click(center(node))

    def button(self, what, predicate, timeout=20):
        return find(self.ui, what, lambda n: role(n) in BUTTON_ROLES and predicate(name(n)),
                    timeout)

    def close(self):
        for events in (self.focus, self.unchecked, self.checked):
            events.close()
        self.app.kill()
        self.x.close()
        self.bus.close()
        shutil.rmtree(self.work, ignore_errors=True)


def day_cell(run, day, what=None):
    prefix = full_date(day)
    return find(run.ui, what or f"the cell of {prefix}",
                lambda n: role(n) == "table cell" and name(n).startswith(prefix))


def stored_titles(data_dir):
    uri = "file:" + os.path.join(data_dir, "lumera.db") + "?mode=ro"
    db = sqlite3.connect(uri, uri=True)
    try:
        rows = db.execute("SELECT data FROM documents WHERE collection = 'events'").fetchall()
    finally:
        db.close()
    return sorted(json.loads(row[0]).get("title") for row in rows)


def sign_up(run):
    run.app.focus()
    run.click(run.button("the e-mail button", lambda n: n == "Continue with Email"))
    # A click that lands while the form is still fading in is lost: click the link again
    # while the form still offers it.
    for attempt in range(4):
        run.click(run.button("the sign-up link", lambda n: n.endswith("Sign Up")))
        try:
            run.button("sign-up mode", lambda n: n == "Create Account", timeout=5)
            break
        except Failure:
            if attempt == 3:
                raise
    fields = walk_settled("the text fields", lambda: sorted(
        (n for n in nodes(run.ui) if role(n) in ("text", "password text") and is_showing(n)),
        key=lambda n: center(n)[1]))
    if len(fields) < 2:
        raise Failure(f"expected the e-mail and password fields, found {len(fields)}")
    run.click(fields[0])
    run.x.type(EMAIL)
    run.click(fields[1])
    run.x.type(PASSWORD)
    run.x.key("Return")


def onboard(run):
    run.click(run.button("the first-run guide", lambda n: n == "Get Started", timeout=30))
    run.click(run.button("the week-start step", lambda n: n == "Continue"))
    run.click(run.button("the Work calendar", lambda n: "Work" in n))
    run.click(run.button("the create button", lambda n: n.startswith("Create")))
    find(run.ui, "the sample events in the Timeline",
         lambda n: role(n) == "list item" and n.parent is not None
         and name(n.parent) == "Timeline" and "Team offsite" in name(n), timeout=30)


def check_today_and_its_events(run, today):
    """Today's cell is found by its name; the sample's cell lists its event."""
    cell = find(run.ui, "today's cell",
                lambda n: role(n) == "table cell" and ", today" in name(n))
    if not name(cell).startswith(full_date(today)):
        raise Failure(f"the cell named today is {describe(cell)}")
    first_day = today + datetime.timedelta(days=12)
    offsite = day_cell(run, first_day)
    if not name(offsite).endswith("1 event: Team offsite"):
        raise Failure(f"the sample's first day reads {describe(offsite)}")
    month = offsite.parent
    if role(month) != "table" or name(month) != f"{first_day:%B %Y}":
        raise Failure(f"the sample's day sits in {describe(month)}")
    print(f"  today: {name(cell)}")
    print(f"  sample: {name(offsite)} (in {describe(month)})")


def check_arrow_keys_move_focus(run, today):
    """Each arrow key moves the focus to the next day, and the bus hears of it."""
    run.app.focus()
    tomorrow = today + datetime.timedelta(days=1)
    steps = [("Right", tomorrow), ("Down", tomorrow + datetime.timedelta(days=7)),
             ("Up", tomorrow), ("Left", today)]
    for key, day in steps:
        since = run.focus.mark()
        run.x.key(key)
        _, heard, _ = run.focus.wait(
            f"the focus on {full_date(day)} after {key}", since,
            lambda r, n, _: r == "table cell" and n.startswith(full_date(day)))
        print(f"  {key:5} -> {heard}")


def create_by_keyboard(run, today):
    """N opens the dialog (announced by its name), typing and Enter create the event."""
    since = run.focus.mark()
    run.x.key("n")
    _, field, node = run.focus.wait(
        "the focus in the new event's dialog", since,
        lambda r, n, node: r == "text" and any(
            role(up) == "dialog" and name(up) == "New event" for up in ancestors(node)))
    print(f"  N     -> focus in [dialog] 'New event' on [text] {field!r}")
    run.x.type(TITLE)
    run.x.key("Return")
    cell = find(run.ui, "the new event in today's cell",
                lambda n: role(n) == "table cell" and ", today" in name(n) and TITLE in name(n))
    expected = f"{full_date(today)}, today, 1 event: {TITLE}"
    if name(cell) != expected:
        raise Failure(f"today's cell reads {name(cell)!r}, expected {expected!r}")
    card = find(run.ui, "the new event in the Timeline",
                lambda n: role(n) == "list item" and TITLE in name(n))
    label = find(run.ui, "the new event's label",
                 lambda n: role(n) == "push button" and name(n).endswith(" " + TITLE))
    print(f"  Enter -> {describe(cell)}")
    print(f"           {describe(card)}")
    print(f"           {describe(label)}")
    titles = stored_titles(run.data_dir)
    if titles.count(TITLE) != 1:
        raise Failure(f"stored titles {titles}")


def toggle_calendar_by_keyboard(run, today):
    """Space on the focused Work row hides its events and again shows them; each change of
    the check box is announced, and the sample's day reads accordingly."""
    row = find(run.ui, "the Work row", named("check box", "💼 Work"))
    since = run.focus.mark()
    row.queryComponent().grabFocus()
    run.focus.wait("the focus on the Work row", since,
                   lambda r, n, _: r == "check box" and n == "💼 Work")
    offsite = full_date(today + datetime.timedelta(days=12))
    for changes, shown in ((run.unchecked, False), (run.checked, True)):
        since = changes.mark()
        run.x.key("space")
        changes.wait(f"the Work row {'checked' if shown else 'unchecked'}", since,
                     lambda r, n, _: r == "check box" and n == "💼 Work")
        expected = offsite + (", 1 event: Team offsite" if shown else "")
        cell = find(run.ui, f"the sample's day reading {expected!r}",
                    lambda n: role(n) == "table cell" and name(n) == expected)
        print(f"  Space -> Work {'checked' if shown else 'unchecked'}: {describe(cell)}")
    # The keys go back to the year view, and the focus to its focused day, not the bare panel.
    since = run.focus.mark()
    find(run.ui, "the year view", named("panel", "Year calendar")).queryComponent().grabFocus()
    run.focus.wait("the focus back on the year view's day", since,
                   lambda r, n, _: r == "table cell" and n.startswith(full_date(today)))


def open_menu_on_settings(run):
    """Focuses the user header and opens its menu with Enter; the focus lands on "Settings".
    Gives the header."""
    header = find(run.ui, "the user header", lambda n: name(n).startswith("Account menu, "))
    since = run.focus.mark()
    header.queryComponent().grabFocus()
    run.focus.wait("the focus on the user header", since,
                   lambda r, n, _: n.startswith("Account menu, "))
    since = run.focus.mark()
    run.x.key("Return")
    run.focus.wait("the focus on Settings in the open menu", since,
                   lambda r, n, _: (r, n) == ("menu item", "Settings"))
    return header


def open_user_menu_by_keyboard(run):
    """The user header is named for the person; Enter opens its menu on "Settings", and the
    menu lists every action as a named menu item."""
    header = open_menu_on_settings(run)
    menu = find(run.ui, "the user menu", named("popup menu", "Account menu"))
    items = [name(n) for n in menu if role(n) == "menu item"]
    expected = ["Settings", "Import calendar file...", "Export calendars...",
                "Print / Save as PDF...", "Sign Out"]
    if items != expected:
        raise Failure(f"the user menu lists {items} instead of {expected}")
    print(f"  {describe(header)} -> Enter -> [popup menu] with {items}")
    since = run.focus.mark()
    run.x.key("Escape")
    run.focus.wait("the focus back on the user header", since,
                   lambda r, n, _: n.startswith("Account menu, "))
    since = run.focus.mark()
    find(run.ui, "the year view", named("panel", "Year calendar")).queryComponent().grabFocus()
    run.focus.wait("the focus back in the year view", since, lambda r, n, _: r == "table cell")


def iso_weeks_of_rows(day):
    """The week numbers the day's row may show: counted from its Monday, whichever weekday
    the rows start on."""
    monday_first = day - datetime.timedelta(days=day.weekday())
    sunday_first = day - datetime.timedelta(days=day.isoweekday() % 7) + datetime.timedelta(days=1)
    return {monday_first.isocalendar()[1], sunday_first.isocalendar()[1]}


def turn_on_week_numbers(run, today):
    """Settings' "Show week numbers" set to On with the pointer; the day cells then name
    their week."""
    open_menu_on_settings(run)
    run.x.key("Return")
    choice = find(run.ui, "the week numbers choice",
                  lambda n: name(n) == "Show week numbers" and role(n) != "label")
    x, y, w, h = center(choice)
    run.x.click((x + w // 2, y, w // 2, h))  # the right segment, "On"
    weeks = [f"{full_date(today)}, week {week}" for week in sorted(iso_weeks_of_rows(today))]
    cell = find(run.ui, f"today's cell named with its week ({' or '.join(weeks)})",
                lambda n: role(n) == "table cell" and any(name(n).startswith(w) for w in weeks))
    print(f"  week numbers on: {name(cell)}")
    run.x.key("Escape")
    since = run.focus.mark()
    find(run.ui, "the year view", named("panel", "Year calendar")).queryComponent().grabFocus()
    run.focus.wait("the focus back in the year view", since, lambda r, n, _: r == "table cell")


def buttons(run):
    """Every showing button of the window, as (description, name)."""
    return walk_settled("a walk of the tree", lambda: [
        (describe(n) + f" in {describe(n.parent)}", name(n)) for n in nodes(run.ui)
        if role(n) in BUTTON_ROLES and is_showing(n)])


def open_event_dialog(run):
    run.x.key("Return")  # today has the new event: Enter opens it
    find(run.ui, "the event dialog", named("dialog", "Edit event"))


def open_calendar_menu(run):
    open_event_dialog(run)
    run.click(run.button("the calendar chooser", lambda n: n.startswith("Calendar: ")))
    find(run.ui, "the calendar menu", named("popup menu", "Calendars"))


def open_color_palette(run):
    open_event_dialog(run)
    run.click(run.button("the colour chooser", lambda n: n.startswith("Color: ")))
    find(run.ui, "the colour palette", named("list", "Colors"))


def open_calendar_dialog(run):
    run.click(run.button("the new calendar button", lambda n: n == "New calendar"))
    find(run.ui, "the calendar dialog", named("dialog", "New Calendar"))


def check_every_button_is_named(run):
    """A walk of the tree on the calendar screen and in each dialog and popup."""
    cases = [("calendar screen", lambda run: None, 0),
             ("event dialog", open_event_dialog, 1),
             ("calendar menu", open_calendar_menu, 2),
             ("colour palette", open_color_palette, 2),
             ("calendar dialog", open_calendar_dialog, 1)]
    for what, open_it, layers in cases:
        run.app.focus()
        open_it(run)
        found = buttons(run)
        missing = [where for where, text in found if not text.strip()]
        if missing:
            raise Failure(f"buttons without a name in the {what}: {missing}")
        print(f"  {what}: {len(found)} buttons, all named")
        for _ in range(layers):
            run.x.key("Escape")
        find(run.ui, "the calendar screen again",
             lambda n: role(n) == "table cell" and ", today" in name(n)
             and not any(role(up) == "dialog" for up in ancestors(n)))
        if walk_settled("a walk of the tree", lambda: any(
                role(n) in ("dialog", "popup menu") and is_showing(n) for n in nodes(run.ui))):
            raise Failure(f"the {what} did not close")


def save_tree(run):
    lines = walk_settled("a dump of the tree", lambda: dump(run.ui))
    path = os.path.join(run.out_dir, "accessibility_tree.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"  tree of the calendar screen ({len(lines)} lines): {path}")


def main():
    program, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    run = Run(program, out_dir)
    today = datetime.date.today()
    try:
        print("sign up and first-run guide, through the tree")
        sign_up(run)
        onboard(run)
        print("today's cell and a sample's cell, by name")
        check_today_and_its_events(run, today)
        print("arrow keys move the focus, announced on the bus")
        check_arrow_keys_move_focus(run, today)
        print("a new event by keyboard alone")
        create_by_keyboard(run, today)
        save_tree(run)
        print("a calendar row by keyboard")
        toggle_calendar_by_keyboard(run, today)
        print("the user menu by keyboard")
        open_user_menu_by_keyboard(run)
        print("week numbers turned on in Settings, named by the day cells")
        turn_on_week_numbers(run, today)
        print("every button has a name")
        check_every_button_is_named(run)
    except Exception:
        traceback.print_exc()
        try:
            run.x.screenshot(os.path.join(out_dir, "a11y_failure.png"))
        except Exception:
            pass
        run.app.kill()
        print(run.app.output())
        return 1
    finally:
        run.close()
    print("all accessibility checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
