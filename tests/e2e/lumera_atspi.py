"""Reads and drives the real Lumera program through the accessibility bus (AT-SPI).

The test runs inside its own session bus (dbus-run-session); AccessibilityBus starts the
accessibility bus on it, whose registry daemon the bus starts on demand. The program joins
it because QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set. Everything waits with a deadline.
"""

import os
import subprocess
import time

from lumera_x11 import Failure, Lumera, wait_for

BUTTON_ROLES = ("push button", "toggle button", "check box", "radio button", "menu item")


class AccessibilityBus:
    """The session's accessibility bus, started for this run and stopped with it."""

    def __init__(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise Failure("no session bus: run the test under dbus-run-session")
        self.launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the accessibility bus", self._address, timeout=20)
        # Imported only now: the library asks the session bus for the accessibility bus once.
        global pyatspi, Atspi, GLib
        import pyatspi
        from gi.repository import Atspi, GLib
        self.desktop = pyatspi.Registry.getDesktop(0)

    def _address(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        return result.returncode == 0 and "unix:" in result.stdout

    def application(self, pid, timeout=30):
        """The accessible application of the process `pid`, once it has joined the bus."""
        def find():
            pump()
            for app in self.desktop:
                if app is not None and app.get_process_id() == pid:
                    # Read every answer live: the tree changes under the test.
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            return None
        return wait_for("the program on the accessibility bus", find, timeout)

    def close(self):
        self.launcher.terminate()
        try:
            self.launcher.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.launcher.kill()


class AccessibleLumera(Lumera):
    """One run of the program with its accessibility always on and no window probe."""

    def __init__(self, x, program, data_dir, log_path):
        self.x = x
        self.probe_path = None
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.started_at = time.time()
        self.process = subprocess.Popen(
            [program, "--data-dir", data_dir],
            env=dict(x.env(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                     LUMERA_GOOGLE_LOGO_URL="http://127.0.0.1:9/google.svg"),
            stdout=self.log, stderr=subprocess.STDOUT)


def pump():
    """Delivers the accessibility events that have arrived."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def role(node):
    return node.getRoleName()


def name(node):
    return node.name or ""


def states(node):
    return node.getState()


def is_showing(node):
    return states(node).contains(pyatspi.STATE_SHOWING)


def nodes(root, showing_only=True):
    """Every node under `root`, depth first; hidden subtrees are skipped unless asked."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        if showing_only and node is not root and not is_showing(node):
            continue
        stack.extend(reversed([node[i] for i in range(node.childCount)]))


def find(root, what, predicate, timeout=20, showing_only=True):
    """The first node that satisfies `predicate`, waiting for it to appear."""
    def search():
        return next((n for n in nodes(root, showing_only) if predicate(n)), None)
    return wait_for(what, lambda: walking(search), timeout)


def walking(read):
    """read()'s answer, or None when the tree changed under it (an object went away); the
    callers' waits then read again."""
    pump()
    try:
        return read()
    except (GLib.GError, IndexError):  # IndexError: fewer children than a moment before
        return None


def walk_settled(what, read, timeout=20):
    """read()'s answer from a walk that no change of the tree interrupted."""
    value = wait_for(what, lambda: walking(lambda: (read(),)), timeout)
    return value[0]


def named(role_name, text, exact=True):
    def matches(node):
        return role(node) == role_name and (name(node) == text if exact else text in name(node))
    return matches


def ancestors(node):
    up = node.parent
    while up is not None:
        yield up
        up = up.parent


def center(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.width <= 0 or box.height <= 0:
        raise Failure(f"{describe(node)} has no place on screen")
    return box.x, box.y, box.width, box.height


def describe(node):
    return f"[{role(node)}] {name(node)!r}"


def dump(root, max_children=6, keep=("today", "event")):
    """The showing tree as indented lines of roles and names. Long lists of days are trimmed
    to their first few and those whose names hold a word of `keep`; a month's labels and
    bands are all kept."""
    lines = []

    def visit(node, depth):
        lines.append("  " * depth + describe(node))
        shown = [node[i] for i in range(node.childCount)]
        shown = [c for c in shown if c is not None and is_showing(c)]
        kept = [c for i, c in enumerate(shown)
                if i < max_children or role(c) != "table cell"
                or any(word in name(c) for word in keep)]
        for child in kept:
            visit(child, depth + 1)
        if len(shown) > len(kept):
            lines.append("  " * (depth + 1) + f"... {len(shown) - len(kept)} more")
    visit(root, 0)
    return lines


class StateEvents:
    """Records every object that gains a state (the keyboard focus by default) or, with
    `gained` false, loses it, as the bus reports it."""

    def __init__(self, state="focused", gained=True):
        self.seen = []
        self.kind = "object:state-changed:" + state
        self.gained = gained
        pyatspi.Registry.registerEventListener(self._on_event, self.kind)

    def _on_event(self, event):
        if bool(event.detail1) != self.gained:
            return
        try:
            self.seen.append((role(event.source), name(event.source), event.source))
        except GLib.GError:
            pass  # gone again before it could be read: a focus nobody could hear

    def mark(self):
        """Where the events caused by what the test does next begin."""
        pump()
        return len(self.seen)

    def wait(self, what, since, predicate, timeout=20):
        """The first change after `since` that satisfies predicate(role, name, node)."""
        def arrived():
            pump()
            return next((e for e in self.seen[since:] if predicate(*e)), None)
        return wait_for(what, arrived, timeout)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._on_event, self.kind)
