#!/usr/bin/env python3
# Whole processes side by side: runs the commands in turn (A, B, A, B, ...)
# after a warm-up of each, and prints each command's median wall time, the
# median and range of the pairs' ratios A / B, and the load average.
# Usage: bench/interleave.py PAIRS "COMMAND A" "COMMAND B"   (each split at blanks)
import statistics, subprocess, sys, time

pairs = int(sys.argv[1])
commands = [c.split() for c in sys.argv[2:4]]


def wall(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit("failed: " + " ".join(command))
    return time.perf_counter() - start


for command in commands:
    wall(command)
times = [[], []]
for _ in range(pairs):
    for side, command in enumerate(commands):
        times[side].append(wall(command))
ratios = [a / b for a, b in zip(*times)]
print("%.4f s | %.4f s: %.2f x (%.2f to %.2f), load %s" % (
    statistics.median(times[0]), statistics.median(times[1]), statistics.median(ratios), min(ratios), max(ratios),
    open("/proc/loadavg").read().split()[0]))
