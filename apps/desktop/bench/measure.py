#!/usr/bin/env python3
"""Prints the shell's figures: the median round trip of app_info and of a small
db_select through the bridge, and the cold start from exec to the page's first
app_info answer against a bare WebKitGTK window (its first script), with the
ratio. Runs under a display (see run_bench.sh)."""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 9


def run(program, figure):
    """Starts `program` with fresh data folders; returns (start ms, its figures)."""
    with tempfile.TemporaryDirectory() as home:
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
        started = time.time_ns() / 1e6
        out = subprocess.run([program], env=env, capture_output=True, text=True, timeout=120)
    figures = dict(re.findall(r"BENCH (\S+) ([0-9.]+)", out.stdout + out.stderr))
    if figure not in figures:
        sys.exit(f"{program}: no {figure}\n{out.stdout}\n{out.stderr}")
    return started, {k: float(v) for k, v in figures.items()}


def main():
    shell, bare = sys.argv[1], sys.argv[2]
    shell_starts, bare_starts, app_info, select = [], [], [], []
    run(bare, "first_script_epoch_ms")  # warms the disk cache for both
    for _ in range(RUNS):
        started, figures = run(bare, "first_script_epoch_ms")
        bare_starts.append(figures["first_script_epoch_ms"] - started)
        started, figures = run(shell, "first_app_info_epoch_ms")
        shell_starts.append(figures["first_app_info_epoch_ms"] - started)
        app_info.append(figures["app_info_median_ms"])
        select.append(figures["db_select_median_ms"])
    shell_start = statistics.median(shell_starts)
    bare_start = statistics.median(bare_starts)
    print("desktop shell (median of %d runs, Xvfb)" % RUNS)
    print(f"  app_info round trip          {statistics.median(app_info):8.3f} ms")
    print(f"  db_select round trip (small) {statistics.median(select):8.3f} ms")
    print(f"  cold start to first app_info {shell_start:8.1f} ms")
    print(f"  bare web view first script   {bare_start:8.1f} ms")
    print(f"  ratio                        {shell_start / bare_start:8.2f} (goal: at most 1.3)")


if __name__ == "__main__":
    main()
