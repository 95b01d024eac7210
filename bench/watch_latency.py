#!/usr/bin/env python3
"""The watch's delay and idle cost: a writer appends a drop line every 10 ms (each with its
own item id) while `varn-logsearch -f` reads the folder into a pipe; the delay from each
write to the line arriving on the pipe is measured over every line. The folder also holds a
month of older daily logs, which the watch keeps looking at. Then the watch is left idle and
its CPU time over 30 s is read from /proc.

    python3 bench/watch_latency.py build/cli/varn-logsearch [lines] [older logs]
"""
import os, select, subprocess, sys, tempfile, threading, time

exe = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
older = int(sys.argv[3]) if len(sys.argv) > 3 else 30
IDLE_SECONDS = 30


def line(item_id, name="Alice"):
    cols = ["0"] * 27
    cols[0], cols[1], cols[9], cols[10] = "11/01/2026 10:00:00", "908", "acc", "10.0.0.1"
    cols[19], cols[20], cols[22], cols[23], cols[24], cols[25] = "80", "1", name, "Elf", "", ""
    cols[26] = str(item_id)
    return (",".join(cols) + "\r\n").encode()


with tempfile.TemporaryDirectory() as folder:
    for day in range(older):
        with open(os.path.join(folder, f"item_cached_{day:03}.log"), "wb") as f:
            f.write(b"".join(line(1_000_000 + day * 100 + i, "Bob") for i in range(100)))
    log = os.path.join(folder, "item_cached_999.log")
    open(log, "wb").close()
    watch = subprocess.Popen([exe, "-f", "--nick", "alice", folder], stdout=subprocess.PIPE)
    for _ in range(older + 1):
        watch.stdout.readline()  # the listing (the older logs are another character's)
    written = {}

    def writer():
        with open(log, "ab", buffering=0) as f:
            for i in range(1, count + 1):
                written[i] = time.monotonic()
                f.write(line(i))
                time.sleep(0.010)

    t = threading.Thread(target=writer)
    t.start()
    delays = []
    while len(delays) < count:
        text = watch.stdout.readline()
        if not text:
            break
        now = time.monotonic()
        item = int(text.rsplit(b"[id: ", 1)[1].split(b"]")[0])
        delays.append(now - written[item])
    t.join()
    delays.sort()
    print(f"{len(delays)} lines: delay median {delays[len(delays)//2]*1000:.0f} ms, "
          f"95th {delays[int(len(delays)*0.95)]*1000:.0f} ms, max {delays[-1]*1000:.0f} ms")

    def cpu_seconds(pid):
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    before = cpu_seconds(watch.pid)
    time.sleep(IDLE_SECONDS)
    print(f"idle for {IDLE_SECONDS} s with {older + 1} logs: {cpu_seconds(watch.pid) - before:.2f} s of CPU")
    watch.terminate()
    watch.wait()
