"""Runs a journal compiled by vbcheck within bounds.

The stubs print one line a call to standard output; a journal that loops
for ever prints without end. The run is therefore bounded twice: by its
time, and by what is kept of its calls, and a run past either is stopped
(the process killed) and reported as such, not as a journal that is
broken: the calls it made so far were valid, but whether it would have
finished is not known.
"""

import os
import re
import selectors
import subprocess
import time

# What is kept of standard error: the exception and its stack come first.
ERROR_KEPT = 1 << 20


def mono_environment(stubs):
    env = dict(os.environ)
    folder = os.path.dirname(os.path.abspath(stubs))
    env["MONO_PATH"] = folder + (os.pathsep + env["MONO_PATH"] if env.get("MONO_PATH") else "")
    return env


def bounded_run(command, env, seconds, output_limit):
    """Runs the command; answers its return code, standard output and
    error, and why it was stopped (None when it ended by itself)."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    kept = {process.stdout: bytearray(), process.stderr: bytearray()}
    limits = {process.stdout: output_limit, process.stderr: ERROR_KEPT}
    deadline = time.monotonic() + seconds
    stopped = None
    with selectors.DefaultSelector() as selector:
        for stream in kept:
            selector.register(stream, selectors.EVENT_READ)
        while selector.get_map() and stopped is None:
            left = deadline - time.monotonic()
            if left <= 0:
                stopped = f"it ran past the time limit of {seconds:g} seconds (--time-limit)"
                break
            for key, _ in selector.select(left):
                data = os.read(key.fd, 1 << 16)
                if not data:
                    selector.unregister(key.fileobj)
                    continue
                buffer = kept[key.fileobj]
                room = limits[key.fileobj] - len(buffer)
                buffer += data[:max(room, 0)]
                if len(data) > room and key.fileobj is process.stdout:
                    stopped = (f"its calls passed the output limit of {output_limit} bytes "
                               "(--output-limit)")
    if stopped is not None:
        process.kill()
    returncode = process.wait()
    process.stdout.close()
    process.stderr.close()
    return (returncode, kept[process.stdout].decode("utf-8", "replace"),
            kept[process.stderr].decode("utf-8", "replace"), stopped)


def run_journal(program, stubs, path, seconds, output_limit):
    """Runs the compiled journal; answers the calls the stubs logged, the
    faults (an exception at the journal's line) and why the run was
    stopped (None when it ended by itself)."""
    returncode, calls, trace, stopped = bounded_run(
        ["mono", "--debug", program], mono_environment(stubs), seconds, output_limit)
    if stopped is not None:
        return calls, [], stopped
    if returncode == 0:
        return calls, [], None
    line = None
    m = re.search(re.escape(path) + r":([0-9]+)", trace)
    if m:
        line = int(m.group(1))
    first = next((t for t in trace.splitlines() if t.strip()), f"exit status {returncode}")
    first = re.sub(r"^\[ERROR\] FATAL UNHANDLED EXCEPTION: |^Unhandled Exception:\s*", "", first)
    where = f"line {line}: " if line is not None else ""
    return calls, [f"{where}the journal stopped: {first}"], None
