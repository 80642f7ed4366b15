#!/usr/bin/env python3
"""What our plug-ins cost in Ardour, by Ardour's own count: each format's
mono plug-in on a track that plays recorded speech (the recording REPEAT
times over, by default longer than SECONDS) in real time on the dummy backend for SECONDS, and Ardour's
timing of the plug-in's insert per period (its processor statistics:
minimum, mean, deviation, in microseconds), also per sample. The sessions
are ardour_render.py's, so each one's export has been checked bit for bit
first. --reference URI times an LV2 plug-in of Debian's (from
/usr/lib/lv2) in the same place, for the insert's own overhead. A
measurement, not a test: nothing passes or fails on a time.

  ardour_cost.py --work DIR --host VORLIX_HOST --lv2-path DIR [--vst3-bundle B]
                 [--reference URI] [--seconds 4] [--thresh 0.05] RECORDING
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ARDOUR_LIB = "/usr/lib/ardour7"
IDS = {"lv2": "https://vorlix.example/lv2/vorlix", "vst3": "C1F6C23A83B9E542D6D5ECCD61B3921A"}


def run(argv, env=None):
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env, timeout=300)
    if result.returncode != 0:
        print(result.stdout[-3000:] + result.stderr[-3000:])
        sys.exit(f"{argv[1]} failed")
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--lv2-path", required=True)
    parser.add_argument("--vst3-bundle")
    parser.add_argument("--reference", help="a Debian LV2 plug-in's URI")
    parser.add_argument("--repeat", type=int, help="default: enough to play for SECONDS and a second more")
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--thresh", default="0.05")
    parser.add_argument("recording")
    args = parser.parse_args()
    if args.repeat is None:  # the recordings are about 1.4 s long
        args.repeat = int((args.seconds + 1.5) / 1.4) + 1

    cases = [("lv2", ["--format", "lv2", "--plugin", IDS["lv2"], "--lv2-path", args.lv2_path,
                      "--thresh", args.thresh], None)]
    if args.vst3_bundle:
        cases.append(("vst3", ["--format", "vst3", "--plugin", IDS["vst3"], "--vst3-bundle", args.vst3_bundle,
                               "--thresh", args.thresh], None))
    if args.reference:
        cases.append(("reference", ["--format", "none"], args.reference))
    for name, options, add in cases:
        work = os.path.join(os.path.abspath(args.work), name)
        out = run([sys.executable, os.path.join(HERE, "ardour_render.py"), "--work", work, "--host", args.host,
                   "--repeat", str(args.repeat)] + options + [args.recording])
        if "PASS: all" not in out:
            sys.exit(f"{name}: the render did not pass")
        home = os.path.join(work, "home")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "ARDOUR", "LV2_", "VST"))}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   LV2_PATH="/usr/lib/lv2" if add else os.path.abspath(args.lv2_path),
                   LD_LIBRARY_PATH=ARDOUR_LIB)
        if args.vst3_bundle:
            env["VST3_PATH"] = os.path.dirname(os.path.abspath(args.vst3_bundle))
        out = run(["ardour7-lua", os.path.join(HERE, "cost.lua"), os.path.join(work, "vorlix"), "vorlix",
                   str(args.seconds)] + ([add] if add else []), env)
        plugin = re.search(r"plug-in: (.*)", out).group(1)
        period = int(re.search(r"period: (\d+)", out).group(1))
        low, high, mean, dev = (float(v) for v in re.search(
            r"min (\S+) max (\S+) avg (\S+) dev (\S+)", out).groups())
        print(f"{name:9} {plugin:18} period {period}: {mean:7.2f} us per period (min {low:.0f}, max {high:.0f}, "
              f"dev {dev:.2f}), {mean * 1000 / period:6.2f} ns per sample", flush=True)


if __name__ == "__main__":
    main()
