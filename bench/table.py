#!/usr/bin/env python3
"""Turns palvex_bench JSON output into a Markdown table; with two files, before and after
side by side and the drift that counts as a regression marked.

    python3 bench/table.py RESULT.json                      one run
    python3 bench/table.py BEFORE.json AFTER.json           before and after
    python3 bench/table.py --check BASELINE.json RUN.json   only the rows that regressed

A row regresses when its ratio is more than 25 % worse or any allocation multiple grows
(by more than 0.02, 2 % of the data size: the fixed bytes of names, commands and small
buffers move the last digit without meaning anything), or when it asks for a pause beyond
the required one. --check prints them as information and always exits 0: a quick run's
ratios are rough (a few iterations each), its exact counters are not.
"""
import json
import sys


def load(path):
    with open(path) as f:
        data = json.load(f)
    rows = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].replace("/manual_time", "").replace("/iterations:5", "")
        rows[name] = b
    return data.get("context", {}), rows


GROUPS = ["Load", "GetValue", "SetValue", "DocumentParse", "DocumentSerialize", "SetDeviceInfo",
          "SetBlockData", "GetBlockData", "Parser", "GetCommand", "Wall"]


def order(item):
    """Rows in the program's order: by group, then by size, then by name."""
    name, b = item
    group = name.split("/")[0]
    return (GROUPS.index(group) if group in GROUPS else len(GROUPS), b.get("bytes", 0), name)


def fmt(value, digits=2):
    if value is None:
        return ""
    if abs(value) >= 100:
        return f"{value:.0f}"
    return f"{value:.{digits}f}"


def time_ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def pauses(b):
    if "pause_ms" not in b:
        return ""
    req = b.get("pause_req_ms")
    return f"{b['pause_ms']:.0f} / {req:.0f}" if req is not None else f"{b['pause_ms']:.0f}"


def regressions(b, a):
    """What of row `a` is worse than the same row `b` of the baseline."""
    worse = []
    if b.get("ratio") and a.get("ratio") and a["ratio"] > 1.25 * b["ratio"]:
        worse.append(f"ratio {b['ratio']:.2f} -> {a['ratio']:.2f}")
    for key in ("alloc_x", "peak_x"):
        if key in b and key in a and a[key] > b[key] + 0.02:
            worse.append(f"{key} {b[key]:.2f} -> {a[key]:.2f}")
    if "pause_ms" in a and "pause_req_ms" in a and a["pause_ms"] > a["pause_req_ms"]:
        worse.append(f"pause {a['pause_ms']:.0f} ms over the required {a['pause_req_ms']:.0f}")
    return worse


def one(path):
    _, rows = load(path)
    print("| row | bytes | time ms | ratio | ratio mandated | alloc_x | peak_x | retained_x | allocs "
          "| pause / required ms | overhead ms | own ms |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, b in sorted(rows.items(), key=order):
        print(f"| {name} | {b.get('bytes', 0):.0f} | {fmt(time_ms(b), 3)} | {fmt(b.get('ratio'))} "
              f"| {fmt(b.get('ratio_m'))} "
              f"| {fmt(b.get('alloc_x'))} | {fmt(b.get('peak_x'))} | {fmt(b.get('retained_x'))} "
              f"| {fmt(b.get('allocs'), 0)} "
              f"| {pauses(b)} | {fmt(b.get('overhead_ms'), 2)} | {fmt(b.get('own_ms'), 2)} |")


def check(baseline_path, run_path):
    _, baseline = load(baseline_path)
    _, run = load(run_path)
    found = 0
    for name, a in sorted(run.items(), key=order):
        if name not in baseline:
            print(f"new row (not in the baseline): {name}")
            continue
        worse = regressions(baseline[name], a)
        if worse:
            found += 1
            print(f"regression (information): {name}: {'; '.join(worse)}")
    missing = sorted(set(baseline) - set(run))
    for name in missing:
        print(f"row missing from the run: {name}")
    print(f"{found} of {len(run)} rows regressed against {baseline_path} (information only)")


def two(before_path, after_path):
    _, before = load(before_path)
    _, after = load(after_path)
    print("| row | bytes | ratio before | ratio after | ratio mandated after | alloc_x before "
          "| alloc_x after | peak_x before | peak_x after | retained_x before | retained_x after "
          "| pause / required ms | overhead ms before | overhead ms after | own ms after | |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    for name, a in sorted(after.items(), key=order):
        b = before.get(name, {})
        worse = [w.split(" ")[0] for w in regressions(b, a)]
        print(f"| {name} | {a.get('bytes', 0):.0f} | {fmt(b.get('ratio'))} | {fmt(a.get('ratio'))} "
              f"| {fmt(a.get('ratio_m'))} "
              f"| {fmt(b.get('alloc_x'))} | {fmt(a.get('alloc_x'))} | {fmt(b.get('peak_x'))} "
              f"| {fmt(a.get('peak_x'))} | {fmt(b.get('retained_x'))} | {fmt(a.get('retained_x'))} "
              f"| {pauses(a)} | {fmt(b.get('overhead_ms'))} "
              f"| {fmt(a.get('overhead_ms'))} | {fmt(a.get('own_ms'))} "
              f"| {'REGRESSION: ' + ', '.join(worse) if worse else ''} |")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--check":
        check(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 2:
        one(sys.argv[1])
    elif len(sys.argv) == 3:
        two(sys.argv[1], sys.argv[2])
    else:
        sys.exit(__doc__)
