#!/usr/bin/env python3
"""Prints the web application's figures in the real window, each beside its
yardstick from the same run (under a display, see the bench_web_window script):

- cold start from exec to the application's first drawn frame, against a
  bare WebKitGTK window's first script (ratio; goal at most 1.5);
- the round trip of a small select through the page's driver (median);
- a research PDF of 50 MiB written and read back through the page's own
  store in the window, alternated run by run with raw SQLite doing the same
  with the same settings (WAL, synchronous NORMAL), goal at most 2x raw each
  way; and the same value through the command host, once;
- the editor page on 20,000-word scenes: a binder click to another scene until
  a key is painted, cold and warm, beside a bare editor made on the same text;
  keydown to the next frame beside that bare editor; the project binder's
  redraw after one rename on 2,000 nodes beside the bare binder view.

usage: measure.py <window test program> <bare window> <command host>
"""
import base64
import json
import os
import re
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RUNS = 9
EDITOR_RUNS = 3
LARGE = 50 * 1024 * 1024
LARGE_RUNS = 7
ASSETS_SCHEMA = (
    "CREATE TABLE assets (id TEXT PRIMARY KEY NOT NULL, project_id TEXT NOT NULL, kind TEXT NOT NULL, "
    "name TEXT NOT NULL, mime TEXT NOT NULL, size INTEGER NOT NULL, uploaded INTEGER NOT NULL, created_at INTEGER NOT NULL)"
)
ASSET_DATA_SCHEMA = "CREATE TABLE asset_data (id TEXT PRIMARY KEY NOT NULL, data BLOB NOT NULL)"


def fresh_env(home):
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": f"{home}/data",
        "XDG_CONFIG_HOME": f"{home}/config",
        "XDG_CACHE_HOME": f"{home}/cache",
        # Its own runtime folder, so that a running Ombrail does not take the launch over.
        "XDG_RUNTIME_DIR": f"{home}/run",
    })
    os.mkdir(f"{home}/run", 0o700)
    return env


def run(command, figure):
    """Starts `command` with fresh data folders; returns (start ms, its figures)."""
    with tempfile.TemporaryDirectory() as home:
        env = fresh_env(home)
        started = time.time_ns() / 1e6
        out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)
    figures = dict(re.findall(r"BENCH (\S+) ([0-9.]+)", out.stdout + out.stderr))
    if figure not in figures:
        sys.exit(f"{command[0]}: no {figure}\n{out.stdout}\n{out.stderr}")
    return started, {k: float(v) for k, v in figures.items()}


def raw_sqlite(value):
    """The page store's write and read of the value done by SQLite alone, in
    ms: the same statements in one transaction, the same settings."""
    with tempfile.TemporaryDirectory() as folder:
        db = sqlite3.connect(f"{folder}/raw.sqlite", isolation_level=None)
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("PRAGMA synchronous=NORMAL")
        db.execute(ASSETS_SCHEMA)
        db.execute(ASSET_DATA_SCHEMA)
        start = time.perf_counter()
        db.execute("BEGIN IMMEDIATE")
        db.execute(
            "INSERT OR REPLACE INTO assets (id, project_id, kind, name, mime, size, uploaded, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            ("pdf", "bench", "pdf", "source.pdf", "application/pdf", len(value), 0, 0),
        )
        db.execute("INSERT OR REPLACE INTO asset_data (id, data) VALUES (?, ?)", ("pdf", value))
        db.execute("COMMIT")
        write = (time.perf_counter() - start) * 1000
        start = time.perf_counter()
        db.execute("SELECT * FROM assets WHERE id = ?", ("pdf",)).fetchall()
        back = db.execute("SELECT data FROM asset_data WHERE id = ?", ("pdf",)).fetchone()[0]
        read = (time.perf_counter() - start) * 1000
        assert back == value
        db.close()
    return write, read


class DrivenWindow:
    """The window test program on a link, its page driven line by line from
    standard input (each line the body of an async function, answered by an
    "EVAL <json>" line)."""

    def __init__(self, window, link, home):
        self.child = subprocess.Popen([window, link], env=fresh_env(home), stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # Only a guard against a hang.
        self.guard = threading.Timer(600, self.child.kill)
        self.guard.start()
        self.seen = []

    def until(self, pattern):
        for line in self.child.stdout:
            self.seen.append(line)
            found = re.search(pattern, line)
            if found:
                return found
        sys.exit(f"the window ended before {pattern}\n{''.join(self.seen)}")

    def run(self, body):
        self.child.stdin.write(body.replace("\n", " ") + "\n")
        self.child.stdin.flush()
        kind, value = self.until(r"^(EVAL|EVAL_ERROR) (.*)$").groups()
        if kind == "EVAL_ERROR":
            sys.exit(f"the page failed: {value}\n{''.join(self.seen)}")
        return json.loads(value)

    def close(self):
        self.child.kill()
        self.child.wait()
        self.guard.cancel()


def large_values(window):
    """The page's 50 MiB stored file, written and read back, and raw SQLite
    doing the same, alternated run by run; returns the small select's round
    trip and the four lists of ms."""
    page_write, page_read, raw_write, raw_read = [], [], [], []
    value = os.urandom(LARGE)
    with tempfile.TemporaryDirectory() as home:
        page = DrivenWindow(window, "ombrail://open/bench", home)
        select = float(page.until(r"BENCH select_p50_ms ([0-9.]+)").group(1))
        page.until(r"BENCH large_ready")
        for run in range(LARGE_RUNS):
            # Either side goes first in turn: neither always meets the other's leftovers.
            order = ("page", "raw") if run % 2 == 0 else ("raw", "page")
            for side in order:
                if side == "page":
                    figures = page.run("return await window.largeValueRun();")
                    page_write.append(figures["write"])
                    page_read.append(figures["read"])
                else:
                    write, read = raw_sqlite(value)
                    raw_write.append(write)
                    raw_read.append(read)
        page.close()
    return select, page_write, page_read, raw_write, raw_read


def command_host(host, value):
    """Write and read of the value through the command host, request line to answer line, in ms."""
    with tempfile.TemporaryDirectory() as folder:
        child = subprocess.Popen([host, folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=1 << 20)

        def ask(request):
            child.stdin.write(request)
            child.stdin.flush()
            answer = child.stdout.readline()
            if not answer.startswith(b'{"ok":true'):
                sys.exit(f"command host: {answer[:300]!r}")
            return answer

        ask(b'{"cmd":"db_batch","args":{"name":"bench","statements":[{"sql":"CREATE TABLE blobs (id INTEGER PRIMARY KEY, data BLOB)"}]}}\n')
        write_request = (
            b'{"cmd":"db_batch","args":{"name":"bench","statements":[{"sql":"INSERT OR REPLACE INTO blobs (id, data) VALUES (1, ?)","params":[{"$b64":"'
            + base64.b64encode(value) + b'"}]}]}}\n'
        )
        start = time.perf_counter()
        ask(write_request)
        write = (time.perf_counter() - start) * 1000
        start = time.perf_counter()
        answer = ask(b'{"cmd":"db_select","args":{"name":"bench","sql":"SELECT data FROM blobs WHERE id = 1","params":[]}}\n')
        read = (time.perf_counter() - start) * 1000
        assert base64.b64decode(json.loads(answer)["value"][0]["data"]["$b64"]) == value
        child.stdin.close()
        child.wait()
    return write, read


def spread(values):
    """min / median / max of a figure's runs."""
    return f"{min(values):7.1f} / {statistics.median(values):7.1f} / {max(values):7.1f} ms"


def main():
    window, bare, host = sys.argv[1:4]
    window_starts, bare_starts = [], []
    run([bare], "first_script_epoch_ms")  # warms the disk cache for both
    run([window, "ombrail://open/start"], "first_frame_epoch_ms")
    for _ in range(RUNS):
        started, figures = run([bare], "first_script_epoch_ms")
        bare_starts.append(figures["first_script_epoch_ms"] - started)
        started, figures = run([window, "ombrail://open/start"], "first_frame_epoch_ms")
        window_starts.append(figures["first_frame_epoch_ms"] - started)
    select, page_write, page_read, raw_writes, raw_reads = large_values(window)
    # The editor page's figures, in EDITOR_RUNS programs of their own: the table's rows take each run.
    editors = [run([window, "ombrail://open/editor"], "focus_page_key_p95_ms")[1] for _ in range(EDITOR_RUNS)]
    editor = editors[0]

    host_write, host_read = command_host(host, os.urandom(LARGE))

    window_start, bare_start = statistics.median(window_starts), statistics.median(bare_starts)
    print(f"web application in the real window (median of {RUNS} runs, Xvfb)")
    print(f"  cold start to first frame      {window_start:9.1f} ms")
    print(f"  bare web view first script     {bare_start:9.1f} ms")
    print(f"  ratio                          {window_start / bare_start:9.2f} (goal: at most 1.5)")
    print(f"  select round trip (driver)     {select:9.3f} ms")
    raw_write, raw_read = statistics.median(raw_writes), statistics.median(raw_reads)
    print(f"50 MiB stored PDF (min / median / max of {LARGE_RUNS} runs, alternated)")
    print(f"  raw SQLite write               {spread(raw_writes)}")
    print(f"  page's store in the window     {spread(page_write)}"
          f"   ({statistics.median(page_write) / raw_write:.2f}x raw; goal: at most 2x)")
    print(f"  raw SQLite read                {spread(raw_reads)}")
    print(f"  page's store in the window     {spread(page_read)}"
          f"   ({statistics.median(page_read) / raw_read:.2f}x raw; goal: at most 2x)")
    print(f"  command host, once             write {host_write:.1f} ms, read {host_read:.1f} ms")

    def figure(label, name, baseline=None, goal=""):
        ratio = f"   ({editor[name + '_p50_ms'] / editor[baseline + '_p50_ms']:.2f}x{goal})" if baseline else ""
        print(f"  {label:<44} {editor[name + '_p50_ms']:9.1f} ms {editor[name + '_p95_ms']:9.1f} ms{ratio}")
    # The scene open on the real path (store, sync, search) is bench/scene-open-window.mjs's.
    print("editor page, 20,000-word scenes, in-memory workspace   median       p95")
    figure("bare editor made on the text -> key painted", "editor_bare_open")
    figure("binder click -> key painted, cold", "editor_switch_cold", "editor_bare_open", "; goal: at most 1.3x")
    figure("binder click -> key painted, warm", "editor_switch_warm", "editor_bare_open", "; goal: at most 1.3x")
    figure("bare switch: made in place of another text", "editor_bare_switch")
    figure("binder click, cold, beside the bare switch", "editor_switch_cold", "editor_bare_switch")
    figure("bare editor keydown -> next frame", "editor_bare_key")
    figure("focus page keydown -> next frame", "focus_page_key")
    figure("editor page keydown -> next frame", "editor_page_key", "focus_page_key", "; goal: at most 1.1x")
    figure("bare binder view, one rename, 2,000 nodes", "binder_bare_commit")
    figure("project binder, one rename, 2,000 nodes", "binder_project_commit", "binder_bare_commit", "; goal: under 8 ms")

    # The table's rows (scripts/bench-table.mjs): one value per run.
    for row, ours, base in (("window-value-write", page_write, raw_writes), ("window-value-read", page_read, raw_reads)):
        for value in ours:
            print(f"ROW {row} ours {value:.3f}")
        for value in base:
            print(f"ROW {row} base {value:.3f}")
    for e in editors:
        for row, ours, base in (
            ("window-key-frame-p50", "editor_page_key_p50_ms", "editor_bare_key_p50_ms"),
            ("window-key-frame-p95", "editor_page_key_p95_ms", "editor_bare_key_p95_ms"),
        ):
            print(f"ROW {row} ours {e[ours]:.3f}")
            print(f"ROW {row} base {e[base]:.3f}")


if __name__ == "__main__":
    main()
