#!/usr/bin/env python3
"""Turns kernel_bench JSON output into a markdown table.

Usage: kernel_bench --benchmark_format=json [--benchmark_repetitions=N] > out.json
       bench/kernel_table.py [--stat=median|min] out.json

Each cell is the median (or the fastest) ns per sample over the repetitions,
and its speed-up over the literal loop (or --baseline NAME) measured in the
same run at the same input and block. On a machine shared with other work the fastest repetition
shows the code's own cost best; the median shows what a run typically gets.
"""
import argparse
import json
import statistics
from collections import defaultdict


def main(path, stat_name, baseline):
    stat = statistics.median if stat_name == "median" else min
    with open(path) as f:
        data = json.load(f)
    samples = defaultdict(list)  # (input, kernel, block) -> [ns per sample]
    order = {}  # name -> registration order, whatever order the runs took
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        input_name, kernel, block = b["run_name"].split("/")[:3]  # then "real_time"
        samples[(input_name, kernel, int(block))].append(b["ns_per_sample"] * 1e9)
        for name in (input_name, kernel):
            order[name] = min(order.get(name, b["family_index"]), b["family_index"])
    inputs = sorted({i for (i, _, _) in samples}, key=order.get)
    kernels = sorted({k for (_, k, _) in samples}, key=order.get)
    blocks = sorted({n for (_, _, n) in samples})
    others = [k for k in kernels if k != baseline]
    ctx = data.get("context", {})
    print(f"{ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs at "
          f"{ctx.get('mhz_per_cpu', '?')} MHz; {stat_name} of "
          f"{max(len(v) for v in samples.values())} repetitions; "
          f"ns per sample (speed-up over {baseline})\n")
    print(f"| input | block | {baseline} | " + " | ".join(others) + " |")
    print("|---|---:|---:|" + "---:|" * len(others))
    for i in inputs:
        for n in blocks:
            lit = samples.get((i, baseline, n))
            if not lit and not any(samples.get((i, k, n)) for k in others):
                continue
            # A row may lack the baseline (a variant that only some rows
            # run): its cells then stand alone.
            base = stat(lit) if lit else None
            cells = []
            for k in others:
                v = samples.get((i, k, n))
                if not v:
                    cells.append("-")
                    continue
                ns = stat(v)
                cells.append(f"{ns:.3f} ({base / ns:.2f}x)" if base else f"{ns:.3f}")
            print(f"| {i} | {n} | " + (f"{base:.3f}" if base else "-") + " | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--stat", choices=["median", "min"], default="median")
    parser.add_argument("--baseline", default="literal",
                        help="the column the others are compared with (default: literal, the literal loop)")
    parser.add_argument("json")
    args = parser.parse_args()
    main(args.json, args.stat, args.baseline)
