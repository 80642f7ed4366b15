#!/usr/bin/env python3
"""What our plug-ins cost in Ardour: the same session exported with each
format's mono plug-in and with none, a long file (the recording REPEAT times
over), EXPORTS times each; the fastest export of each counts, and the
difference from the session without a plug-in, per sample, is the
plug-in's cost as Ardour runs it (the dummy backend's own period, the same
in every session). Every export is still checked bit for bit by
ardour_render.py. A measurement, not a test: nothing here passes or fails on
a time.

  ardour_cost.py --work DIR --host VORLIX_HOST --lv2-path DIR [--vst3-bundle B]
                 [--repeat 200] [--exports 3] [--thresh 0.05] RECORDING
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
IDS = {"lv2": "https://vorlix.example/lv2/vorlix", "vst3": "C1F6C23A83B9E542D6D5ECCD61B3921A"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--lv2-path", required=True)
    parser.add_argument("--vst3-bundle")
    parser.add_argument("--repeat", type=int, default=200)
    parser.add_argument("--exports", type=int, default=3)
    parser.add_argument("--thresh", default="0.05")
    parser.add_argument("recording")
    args = parser.parse_args()

    cases = [("none", [])]
    cases.append(("lv2", ["--plugin", IDS["lv2"], "--lv2-path", args.lv2_path, "--thresh", args.thresh]))
    if args.vst3_bundle:
        cases.append(("vst3", ["--plugin", IDS["vst3"], "--vst3-bundle", args.vst3_bundle, "--thresh", args.thresh]))
    fastest, frames = {}, None
    for name, extra in cases:
        argv = [sys.executable, os.path.join(HERE, "ardour_render.py"), "--work", os.path.join(args.work, name),
                "--host", args.host, "--format", name, "--repeat", str(args.repeat),
                "--exports", str(args.exports)] + extra + [args.recording]
        result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if result.returncode != 0 or "PASS: all" not in result.stdout:
            print(result.stdout[-3000:] + result.stderr[-3000:])
            sys.exit(f"{name}: the render failed")
        frames = int(re.search(r"PASS: all (\d+) frames", result.stdout).group(1))
        times = [float(t) for t in re.findall(r"export (\d+\.\d+) s", result.stdout)]
        fastest[name] = min(times)
        print(f"{name:5} exports of {frames} frames ({frames / 48000:.0f} s of audio): "
              + ", ".join(f"{t:.2f}" for t in times) + " s", flush=True)
    for name in fastest:
        if name == "none":
            continue
        extra = fastest[name] - fastest["none"]
        print(f"{name:5} {extra:+.2f} s beside no plug-in: {extra / frames * 1e9:.1f} ns per sample, "
              f"{extra / (frames / 48000) * 1e3:.2f} ms per second of audio")


if __name__ == "__main__":
    main()
