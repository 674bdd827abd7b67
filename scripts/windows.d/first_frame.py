#!/usr/bin/env python3
"""Start -> first frame under Wine: the installed program against an empty window built the
same way. Each is started afresh (after one start that is not counted, which fills Wine's
and Qt's caches); the time runs from starting `wine` to the line the program prints once its
first frame is painted. Prints the medians and their ratio."""
import os
import statistics
import subprocess
import sys
import time

RUNS = 5


def once(command, marker, env):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=env, text=True, errors="replace")
    elapsed = None
    for line in process.stdout:
        if marker in line:
            elapsed = time.monotonic() - started
            break
    process.terminate()
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    if elapsed is None:
        raise SystemExit(f"{command[1]} never printed {marker!r}")
    return elapsed * 1000


def main():
    program, empty_window, api = sys.argv[1:4]
    env = dict(os.environ, YVN_LAUNCH_API_BASE_URL=api, YVN_HOST_REPORT="1")
    cases = [(["wine", program], "yvn-host painted"), (["wine", empty_window], "first-paint")]
    times = {0: [], 1: []}
    for index, (command, marker) in enumerate(cases):
        once(command, marker, env)
    for _ in range(RUNS):
        for index, (command, marker) in enumerate(cases):
            times[index].append(once(command, marker, env))
    program_ms = statistics.median(times[0])
    empty_ms = statistics.median(times[1])
    print(f"program {program_ms:.0f} ms (runs {', '.join(f'{t:.0f}' for t in times[0])})")
    print(f"empty window {empty_ms:.0f} ms (runs {', '.join(f'{t:.0f}' for t in times[1])})")
    print(f"ratio {program_ms / empty_ms:.2f}")


main()
