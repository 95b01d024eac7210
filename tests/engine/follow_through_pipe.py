#!/usr/bin/env python3
"""varn-logsearch -f as a script sees it: the program's output read through a pipe while a
writer appends to the logs in small flushes. A completed line arrives within a bound, a line
still being written never appears, a new day's file joins (and the line the server then
finishes in yesterday's file still comes), and Ctrl+C (SIGINT) ends the watch with status
130 after the lines found.

Usage: follow_through_pipe.py VARN_LOGSEARCH"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

# Generous for a loaded machine: the watch looks five times a second (its delay is measured
# in bench/watch_latency.py).
ARRIVES_WITHIN = 3.0

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def drop(item_id):
    """A drop of item 80 by Alice, as the server writes it (CP1251, comma-separated)."""
    cols = ["0"] * 27
    cols[0], cols[1], cols[9], cols[10] = "11/01/2026 10:00:00", "908", "acc", "10.0.0.1"
    cols[19], cols[20], cols[22], cols[23], cols[24], cols[25] = "80", "1", "Alice", "Elf", "", ""
    cols[26] = str(item_id)
    return (",".join(cols) + "\r\n").encode()


def append(path, data, pieces=1, pause=0.0):
    """Appends data in `pieces` flushes, `pause` seconds apart."""
    step = max(1, -(-len(data) // pieces))
    with open(path, "ab", buffering=0) as f:
        for at in range(0, len(data), step):
            f.write(data[at:at + step])
            time.sleep(pause)


class Output:
    """The program's stdout, read line by line as it comes."""

    def __init__(self, pipe):
        self.fd = pipe.fileno()
        self.buffer = b""
        self.lines = []

    def read_for(self, seconds):
        until = time.monotonic() + seconds
        while (left := until - time.monotonic()) > 0:
            if not select.select([self.fd], [], [], left)[0]:
                break
            chunk = os.read(self.fd, 65536)
            if not chunk:
                break
            self.buffer += chunk
            *done, self.buffer = self.buffer.split(b"\n")
            self.lines += [line.decode() for line in done]

    def wait_for(self, text, seconds=ARRIVES_WITHIN):
        """Seconds until a line holding text came, None when none did within the bound."""
        start = time.monotonic()
        while not any(text in line for line in self.lines):
            if time.monotonic() - start > seconds:
                return None
            self.read_for(0.05)
        return time.monotonic() - start


def main():
    exe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        day1 = os.path.join(folder, "item_cached_2026-11-01.log")
        day2 = os.path.join(folder, "item_cached_2026-11-02.log")
        append(day1, drop(1))
        watch = subprocess.Popen([exe, "-f", "--nick", "alice", folder], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        out = Output(watch.stdout)
        check(out.wait_for("[id: 1]") is not None, "the line of the search came")

        # A line written a few bytes at a time: nothing of it shows before its end.
        line = drop(2)
        append(day1, line[:-2], pieces=8, pause=0.05)
        out.read_for(0.5)
        check(not any("[id: 2]" in l for l in out.lines), "a line without its end was not read")
        append(day1, line[-2:])
        delay = out.wait_for("[id: 2]")
        check(delay is not None, f"the completed line came within {ARRIVES_WITHIN} s")

        # The next day's file begins while yesterday's last line is still being written.
        append(day1, drop(3)[:25])
        append(day2, drop(4))
        check(out.wait_for("[id: 4]") is not None, "the new day's line came")
        check("item_cached_2026-11-02.log" in out.lines, "the new day's file was listed")
        append(day1, drop(3)[25:])
        check(out.wait_for("[id: 3]") is not None, "yesterday's line finished late came")

        # A torn line at the end: never read, also when the watch ends.
        append(day2, drop(5)[:40])
        out.read_for(0.5)
        watch.send_signal(signal.SIGINT)
        try:
            rest, errors = watch.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            watch.kill()
            rest, errors = watch.communicate()
            failures.append("Ctrl+C did not end the watch")
        out.lines += (out.buffer + rest).decode().splitlines()
        check(watch.returncode == 130, f"Ctrl+C ends it with status 130, not {watch.returncode}")
        check(errors == b"", f"nothing on stderr: {errors!r}")
        ids = [l[l.index("[id:"):] for l in out.lines if "[id:" in l]
        check(ids == ["[id: 1]", "[id: 2]", "[id: 4]", "[id: 3]"], f"the lines in the order they came: {ids}")

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print(f"ok (a completed line came after {delay:.2f} s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
