"""Runs the real Lumera program under Xvfb and drives it with real X input (xdotool).

The program describes its window through the probe file named by LUMERA_UI_PROBE: the screen
shown, the rectangles of its controls and of the visible days, and when each screen was first
painted. Everything here waits with a deadline, so a broken program fails the run instead of
hanging it.
"""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import time
import zlib


class Failure(AssertionError):
    pass


def wait_for(what, predicate, timeout=20.0, interval=0.05):
    """Returns predicate()'s first true value, or fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class XServer:
    """A private Xvfb whose frame buffer is a file, so screenshots need no extra tool."""

    def __init__(self, width=1400, height=900):
        self.fbdir = tempfile.mkdtemp(prefix="lumera-xvfb-")
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-fbdir", self.fbdir],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise Failure("Xvfb did not start")
        self.display = f":{number}"

    def env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        return env

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL, timeout=20)

    def click(self, rect):
        x, y, w, h = rect
        self.xdotool("mousemove", "--sync", x + w // 2, y + h // 2)
        self.xdotool("click", "1")

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def screenshot(self, path):
        write_png(path, *read_xwd(os.path.join(self.fbdir, "Xvfb_screen0")))

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.fbdir, ignore_errors=True)


class Lumera:
    """One run of the program on a data folder."""

    def __init__(self, x, program, data_dir, probe_path):
        self.x = x
        self.probe_path = probe_path
        # Its output goes to a file: a pipe nobody reads could fill up and stall the program.
        self.log_path = probe_path + ".log"
        self.log = open(self.log_path, "w")
        self.started_at = time.time()
        self.process = subprocess.Popen(
            [program, "--data-dir", data_dir],
            env=dict(x.env(), LUMERA_UI_PROBE=probe_path,
                     # Tests never reach the internet: the logo fetch fails at once and the
                     # button falls back to its letter.
                     LUMERA_GOOGLE_LOGO_URL="http://127.0.0.1:9/google.svg"),
            stdout=self.log, stderr=subprocess.STDOUT)

    def probe(self):
        try:
            with open(self.probe_path) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait_probe(self, what, predicate, timeout=20.0):
        def check():
            self.check_alive()
            state = self.probe()
            return state if state and state["pid"] == self.process.pid and predicate(state) else None
        return wait_for(what, check, timeout)

    def check_alive(self):
        if self.process.poll() is not None:
            raise Failure(f"Lumera exited with {self.process.returncode}:\n{self.output()}")

    def wait_exit(self, timeout=15.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"Lumera did not exit within {timeout:.0f} s")

    def output(self):
        if not self.log.closed:
            self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def focus(self):
        # No window manager runs here: give the window the keyboard ourselves.
        self.x.xdotool("search", "--sync", "--onlyvisible", "--pid", self.process.pid,
                       "--name", "^Lumera$", "windowfocus", "--sync")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def control(state, name=None, text=None, cls=None):
    """The first visible control with the given object name, text and/or class."""
    for c in state["controls"]:
        if name is not None and c["name"] != name:
            continue
        if text is not None and c["text"] != text:
            continue
        if cls is not None and c["class"] != cls:
            continue
        return c
    return None


def read_xwd(path):
    """Width, height and RGB bytes of a 24/32-bit ZPixmap XWD file (as Xvfb -fbdir keeps it)."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    if bits_per_pixel != 32:
        raise Failure(f"unexpected {bits_per_pixel}-bit frame buffer")
    start = header_size + 12 * ncolors
    # Which byte of a pixel holds each channel.
    offsets = [(m & -m).bit_length() // 8 for m in (red_mask, green_mask, blue_mask)]
    if byte_order != 0:
        offsets = [3 - o for o in offsets]
    rgb = bytearray()
    for y in range(height):
        row = data[start + y * bytes_per_line: start + y * bytes_per_line + width * 4]
        line = bytearray(width * 3)
        for channel, offset in enumerate(offsets):
            line[channel::3] = row[offset::4]
        rgb += b"\x00" + line  # PNG filter: none
    return width, height, bytes(rgb)


def write_png(path, width, height, filtered_rgb):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(filtered_rgb, 6))
           + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def run_checks(run, checks, failure_shot):
    """Runs checks(); on a failure prints the trace, a screenshot and every launch's output.
    Closes the run; gives the exit status."""
    import traceback
    try:
        checks()
    except Exception:
        traceback.print_exc()
        try:
            run.screenshot(failure_shot)
        except Exception:
            pass
        for app in run.apps:
            app.kill()
            print(app.output())
        return 1
    finally:
        run.close()
    return 0


def hold_key(x, key, seconds):
    """Holds a key down with real X input for `seconds`, so that the X server repeats it."""
    x.xdotool("keydown", key)
    try:
        time.sleep(seconds)
    finally:
        x.xdotool("keyup", key)
