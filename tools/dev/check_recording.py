#!/usr/bin/env python3
"""Checks a jack_rec recording of (input, left output, right output), 32-bit
PCM: every output sample is the saturation curve of its input at THRESH, to
within the file's resolution. Prints what it saw; exits 1 on a mismatch.

Usage: check_recording.py RECORDED.wav THRESH
"""
import struct
import sys
import wave


def curve(x, t):
    if abs(x) > 2 * t:
        return t if x >= 0 else -t
    return (1.0 - abs(x) / (4.0 * t)) * x


def main(path, thresh):
    with wave.open(path, "rb") as f:
        channels, width, frames = f.getnchannels(), f.getsampwidth(), f.getnframes()
        data = f.readframes(frames)
    if channels != 3 or width != 4:
        sys.exit(f"{path}: {channels} channels of {8 * width} bits, expected 3 of 32")
    values = struct.unpack(f"<{channels * frames}i", data)
    scale = 2.0 ** 31
    worst, clipped, sounding = 0.0, 0, 0
    for k in range(frames):
        x, left, right = (v / scale for v in values[3 * k:3 * k + 3])
        want = curve(x, thresh)
        worst = max(worst, abs(left - want), abs(right - want))
        sounding += x != 0.0
        clipped += abs(x) > 2 * thresh
    print(f"{frames} frames recorded, {sounding} with sound, {clipped} beyond 2T (held at +-T); "
          f"largest difference from the curve {worst:.3g}")
    if sounding == 0 or worst > 1e-6:
        sys.exit("the host's output is not the curve of its input")
    print("PASS: every output sample is the curve of its input")


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]))
