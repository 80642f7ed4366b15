#!/usr/bin/env python3
"""Turns kernel_bench JSON output into a markdown table.

Usage: kernel_bench --benchmark_format=json [--benchmark_repetitions=N] > out.json
       bench/kernel_table.py out.json

Each cell is the median ns per sample over the repetitions, and its speed-up
over the literal loop measured in the same run at the same input and block.
"""
import json
import statistics
import sys
from collections import defaultdict


def main(path):
    with open(path) as f:
        data = json.load(f)
    samples = defaultdict(list)  # (input, kernel, block) -> [ns per sample]
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        input_name, kernel, block = b["run_name"].split("/")
        samples[(input_name, kernel, int(block))].append(b["ns_per_sample"] * 1e9)
    inputs, kernels, blocks = [], [], []
    for (i, k, n) in samples:
        if i not in inputs:
            inputs.append(i)
        if k not in kernels:
            kernels.append(k)
        if n not in blocks:
            blocks.append(n)
    blocks.sort()
    others = [k for k in kernels if k != "literal"]
    ctx = data.get("context", {})
    print(f"{ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs at "
          f"{ctx.get('mhz_per_cpu', '?')} MHz; median of "
          f"{max(len(v) for v in samples.values())} repetitions; "
          "ns per sample (speed-up over the literal loop)\n")
    print("| input | block | literal | " + " | ".join(others) + " |")
    print("|---|---:|---:|" + "---:|" * len(others))
    for i in inputs:
        for n in blocks:
            lit = samples.get((i, "literal", n))
            if not lit:
                continue
            base = statistics.median(lit)
            cells = []
            for k in others:
                v = samples.get((i, k, n))
                if not v:
                    cells.append("-")
                    continue
                ns = statistics.median(v)
                cells.append(f"{ns:.3f} ({base / ns:.2f}x)")
            print(f"| {i} | {n} | {base:.3f} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
