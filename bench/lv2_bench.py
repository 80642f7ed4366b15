#!/usr/bin/env python3
"""Runs lilv's lv2bench on our LV2 plug-ins and on the saturators and
overdrives Debian ships, and prints one markdown table of the cost per sample.

Usage: bench/lv2_bench.py [--repetitions N] [--frames N] URI...
       (LV2_PATH must let lilv find every URI)

Each plug-in runs at blocks of 64 and 1024 frames, N times each, the runs of
all plug-ins interleaved so that they share the machine's conditions. A cell
is nanoseconds per sample, one channel's sample: lv2bench's time for the run
divided by frames times the plug-in's audio inputs. The fastest repetition
is shown, with the median beside it; a plug-in is ranked by its fastest run
at each block size.
"""
import argparse
import statistics
import subprocess
from collections import defaultdict

BLOCKS = (64, 1024)


def audio_inputs(uri):
    """Audio input ports, as lv2info lists them."""
    info = subprocess.run(["lv2info", uri], capture_output=True, text=True, check=True).stdout
    count = 0
    for block in info.split("\n\tPort ")[1:]:
        if "lv2core#AudioPort" in block and "lv2core#InputPort" in block:
            count += 1
    return max(count, 1)


def name_of(uri):
    info = subprocess.run(["lv2info", uri], capture_output=True, text=True, check=True).stdout
    for line in info.splitlines():
        if line.strip().startswith("Name:"):
            return line.split(":", 1)[1].strip()
    return uri


def bench_once(uri, block, frames):
    """Seconds lv2bench reports for one run."""
    out = subprocess.run(["lv2bench", "-f", "-b", str(block), "-n", str(frames), uri],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[3] == uri:
            return float(fields[2])
    raise RuntimeError(f"lv2bench printed no time for {uri}:\n{out}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--frames", type=int, default=1 << 21)
    parser.add_argument("uris", nargs="+")
    args = parser.parse_args()

    channels = {uri: audio_inputs(uri) for uri in args.uris}
    names = {uri: name_of(uri) for uri in args.uris}
    ns = defaultdict(list)  # (uri, block) -> [ns per channel sample]
    for _ in range(args.repetitions):
        for block in BLOCKS:
            for uri in args.uris:
                seconds = bench_once(uri, block, args.frames)
                ns[(uri, block)].append(seconds * 1e9 / (args.frames * channels[uri]))

    fastest = {key: min(values) for key, values in ns.items()}
    ranked = sorted(args.uris, key=lambda uri: fastest[(uri, 1024)])
    print(f"lv2bench, {args.frames} frames per run, {args.repetitions} interleaved repetitions; "
          "ns per sample of one channel, fastest (median)")
    print()
    print("| plug-in | URI | channels | block 64 | block 1024 |")
    print("|---|---|---:|---:|---:|")
    for uri in ranked:
        cells = [f"{fastest[(uri, b)]:.3f} ({statistics.median(ns[(uri, b)]):.3f})" for b in BLOCKS]
        print(f"| {names[uri]} | `{uri}` | {channels[uri]} | {cells[0]} | {cells[1]} |")
    for block in BLOCKS:
        best = min(args.uris, key=lambda uri: fastest[(uri, block)])
        print(f"\nlowest cost at block {block}: {names[best]} ({fastest[(best, block)]:.3f} ns per sample)")


if __name__ == "__main__":
    main()
