#!/usr/bin/env python3
"""Prints the bench's Markdown tables from the JSON hyperfine left in the given folder: medians
of the run times in milliseconds, in brackets the mean system (kernel) time, and the ratio of the
mean processor times (user and system)."""
import json
import os
import statistics
import sys

work = sys.argv[1]


def results(name):
    """Each command's run times and system time (s) over all the rounds of one comparison."""
    merged = []
    round_ = 1
    while os.path.exists(os.path.join(work, f"{name}.{round_}.json")):
        with open(os.path.join(work, f"{name}.{round_}.json")) as f:
            for i, r in enumerate(json.load(f)["results"]):
                if len(merged) <= i:
                    merged.append({"times": [], "system": [], "cpu": []})
                merged[i]["times"] += r["times"]
                merged[i]["system"] += [r["system"]] * len(r["times"])
                merged[i]["cpu"] += [r["user"] + r["system"]] * len(r["times"])
        round_ += 1
    return merged


def ms(result):
    times = result["times"]
    return statistics.median(times) * 1e3, statistics.mean(result["system"]) * 1e3


def cpu(result):
    """Mean processor time (user and system), which a loaded machine stretches less than the
    wall time."""
    return statistics.mean(result["cpu"]) * 1e3


def shown(result):
    median, system = ms(result)
    return f"{median:.2f} ({system:.2f})"


# Which way the tool goes, by the volume and the capability (see README).
def route(lookup, kind, caps):
    if lookup == "missing":
        how = "by handle" if caps == "with" and kind == "ext4" else "search"
        return f"identity, no such file: {how}"
    if caps == "with" and (lookup == "resolve" or kind == "ext4"):
        return f"{lookup} after a move: by handle"
    return f"{lookup} after a move: search"


print("| volume | entries | CAP_DAC_READ_SEARCH | lookup | scope-keeper ms (sys) | find -inum -quit ms (sys) | find ÷ scope-keeper | processor time: find ÷ scope-keeper |")
print("|---|---:|---|---|---:|---:|---:|---:|")
with open(os.path.join(work, "cases")) as f:
    cases = [line.split() for line in f if line.strip()]
for kind, size, caps, entries in cases:
    for lookup in ("resolve", "identity", "missing"):
        tool, find = results(f"{kind}-{size}-{caps}-{lookup}")
        ratio = ms(find)[0] / ms(tool)[0]
        print(f"| {kind} | {int(entries):,} | {caps} | {route(lookup, kind, caps)} | {shown(tool)} "
              f"| {shown(find)} | {ratio:.1f} × | {cpu(find) / cpu(tool):.1f} × |")

print()
print("| volume | command | ms (sys) | ÷ /bin/true |")
print("|---|---|---:|---:|")
for kind in ("ext4", "tmpfs"):
    runs = results(f"{kind}-startup")
    if not runs:
        continue
    base = ms(runs[0])[0]
    labels = ["/bin/true", "resolve at the recorded path", "resolve by handle", "identity by handle"]
    for label, result in zip(labels, runs):
        print(f"| {kind} | {label} | {shown(result)} | {ms(result)[0] / base:.2f} × |")
