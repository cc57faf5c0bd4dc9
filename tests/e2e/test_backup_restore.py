#!/usr/bin/env python3
"""End to end: a backup taken at quit, the data file damaged, then restored twice: from the
damaged-data screen of the running program, and with `lumera --restore-backup`.

Usage: test_backup_restore.py <lumera program> <output folder for screenshots>
"""

import datetime
import os
import sqlite3
import subprocess
import sys

from lumera_x11 import Failure, control, run_checks
from test_program import TITLE, Run, create_event, digest, onboard, sign_up, stored_events


def quit_app(run, app):
    app.focus()
    run.x.key("ctrl+q")
    if app.wait_exit() != 0:
        raise Failure(f"Lumera exited with {app.process.returncode} after Ctrl+Q")


def damage_events_page(data_dir):
    """Overwrites the start of the events' first page: the schema still reads, the data not."""
    database = os.path.join(data_dir, "lumera.db")
    db = sqlite3.connect("file:" + database + "?mode=ro", uri=True)
    try:
        page_size = db.execute("PRAGMA page_size").fetchone()[0]
        root = db.execute("SELECT rootpage FROM sqlite_schema WHERE name = 'documents'").fetchone()[0]
    finally:
        db.close()
    with open(database, "r+b") as f:
        f.seek((root - 1) * page_size)
        f.write(b"\x5a" * 64)
    return digest(database)


def kept_files(data_dir, word):
    """The database files a restore kept aside as `word` ("damaged", "replaced"), oldest first."""
    return sorted(f for f in os.listdir(data_dir) if f.startswith(f"lumera.db.{word}-")
                  and not f.endswith(("-wal", "-shm")))


def check_event_shown(app, what):
    app.wait_probe(what, lambda s: s["screen"] == "calendar" and not control(s, name="DamagedData")
                   and any(l["title"] == TITLE for l in s.get("labels", [])), timeout=30)


def test_round_trip(run):
    data_dir = os.path.join(run.work, "data")
    backups = os.path.join(data_dir, "backups")
    app = run.start(data_dir)
    sign_up(run, app)
    onboard(run, app)
    create_event(run, app)
    count = len(stored_events(data_dir))
    quit_app(run, app)
    today = datetime.date.today().isoformat()
    backup = os.path.join(backups, f"lumera-{today}.db")
    if not os.path.exists(backup):
        raise Failure(f"no backup at quit: {os.listdir(data_dir)}")
    print(f"  backup at quit: {backup} ({os.path.getsize(backup)} bytes, {count} events)")

    # Restored by the running program, from its damaged-data screen.
    damaged = damage_events_page(data_dir)
    app = run.start(data_dir)
    state = app.wait_probe("the damaged-data screen with a backup to restore",
                           lambda s: control(s, name="RestoreBackupButton",
                                             text="Restore the latest backup"), timeout=30)
    message = control(state, name="StartupErrorMessage")["text"]
    if "damaged" not in message or "lumera.db" not in message:
        raise Failure(f"unclear message: {message!r}")
    print(f"  message: {message}")
    run.screenshot("e2e_damaged_data_screen")
    app.focus()
    run.x.click(control(state, name="RestoreBackupButton")["rect"])
    check_event_shown(app, "the event back after the restore")
    run.screenshot("e2e_restored")
    kept = kept_files(data_dir, "damaged")
    if len(kept) != 1 or digest(os.path.join(data_dir, kept[0])) != damaged:
        raise Failure(f"the damaged file was not kept as it was: {kept}")
    print(f"  damaged file kept as {kept[0]}; events: {len(stored_events(data_dir))}")
    if len(stored_events(data_dir)) != count:
        raise Failure("the restore did not give every event back")
    quit_app(run, app)

    # Restored from the command line, with the program not running: once over the damaged
    # file, once over the sound one; each is kept under what happened to it.
    for word in ("damaged", "replaced"):
        before = (damage_events_page(data_dir) if word == "damaged"
                  else digest(os.path.join(data_dir, "lumera.db")))
        done = subprocess.run([run.program, "--data-dir", data_dir, "--restore-backup"],
                              env=run.x.env(), capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise Failure(f"--restore-backup failed: {done.stdout}{done.stderr}")
        print("  " + done.stdout.strip().replace("\n", "\n  "))
        kept = kept_files(data_dir, word)
        newest = os.path.join(data_dir, kept[-1]) if kept else ""
        if not kept or digest(newest) != before or f"kept as {newest}\n" not in done.stdout:
            raise Failure(f"the {word} file is not named, or not kept as it was: {kept}")
        if len(stored_events(data_dir)) != count:
            raise Failure("the command-line restore did not give every event back")
    app = run.start(data_dir)
    check_event_shown(app, "the event after the command-line restore")
    quit_app(run, app)


def main():
    program, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    run = Run(program, out_dir)

    def checks():
        print("backup, damage and restore")
        test_round_trip(run)

    if run_checks(run, checks, "e2e_restore_failure") != 0:
        return 1
    print("backup and restore checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
