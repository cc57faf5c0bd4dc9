#!/usr/bin/env python3
"""End to end: the program follows the desktop's light or dark preference while it runs.

The real XDG desktop portal and its GTK backend run on this test's own session bus and X
server. The backend answers the portal's org.freedesktop.appearance color-scheme from the
GNOME setting org.gnome.desktop.interface color-scheme, kept in a GSettings key file of this
test; the test changes it with gsettings, as a desktop's settings panel does, and reads the
program's window back from the X server's frame buffer.

Usage (inside a session bus): dbus-run-session -- test_desktop_color_scheme.py <lumera> <out>
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import traceback

from lumera_x11 import Failure, Lumera, XServer, read_xwd, wait_for

# The window colour (the theme's surface) of each theme.
LIGHT_SURFACE = (0xFB, 0xF8, 0xFF)
DARK_SURFACE = (0x12, 0x13, 0x18)


def set_desktop_scheme(value):
    subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "color-scheme", value],
                   check=True, timeout=20)


def portal_scheme():
    """The portal's own answer, read as any program reads it."""
    out = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
         "--object-path", "/org/freedesktop/portal/desktop",
         "--method", "org.freedesktop.portal.Settings.Read",
         "org.freedesktop.appearance", "color-scheme"],
        check=True, capture_output=True, text=True, timeout=30).stdout
    return out.strip()


def window_pixel(x, app):
    """The colour a few pixels inside the window's top-left corner, where the window shows."""
    state = app.wait_probe("the sign-in screen painted",
                           lambda s: s["screen"] == "auth" and "auth" in s["painted"])
    left, top = state["window"][0], state["window"][1]
    width, _, rgb = read_xwd(os.path.join(x.fbdir, "Xvfb_screen0"))
    row = 1 + width * 3  # the PNG filter byte, then the pixels
    at = (top + 4) * row + 1 + (left + 4) * 3
    return tuple(rgb[at:at + 3])


def wait_for_surface(x, app, expected, what):
    wait_for(what, lambda: window_pixel(x, app) == expected, timeout=30)
    print(f"  {what}: the window shows #{''.join(f'{c:02X}' for c in expected)}")


def main():
    program, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="lumera-e2e-scheme-")
    x = XServer()
    app = None
    try:
        # The desktop of this test: GNOME's settings in a key file, read by the GTK backend.
        os.environ.update(XDG_CURRENT_DESKTOP="GNOME", GSETTINGS_BACKEND="keyfile",
                          XDG_CONFIG_HOME=os.path.join(work, "config"), DISPLAY=x.display)
        # The portal and its backend are started by the bus; they need the same desktop.
        subprocess.run(["dbus-update-activation-environment", "XDG_CURRENT_DESKTOP",
                        "GSETTINGS_BACKEND", "XDG_CONFIG_HOME", "DISPLAY"], check=True, timeout=20)
        set_desktop_scheme("prefer-dark")
        answer = portal_scheme()
        if "uint32 1" not in answer:
            raise Failure(f"the portal answers {answer} for a desktop that prefers dark")
        print(f"  the portal answers {answer} for prefer-dark")

        app = Lumera(x, program, os.path.join(work, "data"), os.path.join(work, "probe.json"))
        wait_for_surface(x, app, DARK_SURFACE, "started on a dark desktop")
        set_desktop_scheme("prefer-light")
        wait_for_surface(x, app, LIGHT_SURFACE, "the desktop turned light")
        set_desktop_scheme("prefer-dark")
        wait_for_surface(x, app, DARK_SURFACE, "the desktop turned dark again")
        set_desktop_scheme("default")
        wait_for_surface(x, app, LIGHT_SURFACE, "the desktop has no preference")
        x.screenshot(os.path.join(out_dir, "desktop_color_scheme.png"))
        print("PASS: the program follows the desktop's colour scheme")
        return 0
    except Exception:
        traceback.print_exc()
        try:
            x.screenshot(os.path.join(out_dir, "desktop_color_scheme_failure.png"))
        except Exception:
            pass
        if app:
            app.kill()
            print(app.output())
            app = None
        return 1
    finally:
        if app:
            app.kill()
        x.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
