#!/usr/bin/env python3
"""The oversampler's three halfband filters: designs them, and either prints
their taps as C++ or checks the taps in halfband_taps.h against the design.

    python3 oversampling/design_halfbands.py           # the figures and the taps
    python3 oversampling/design_halfbands.py --check   # halfband_taps.h against the design

Needs numpy and scipy (Debian: python3-numpy, python3-scipy). The taps in
halfband_taps.h are the filters; this script is how they were made. Its
figures (passband ripple, stopband attenuation) are those of the float taps
as committed, so --check also tells whether what halfband_taps.h says of
them still holds.

Frequencies here are fractions of the base rate fs (the rate the host runs
at); each filter works at twice the rate of its stage's input.

A halfband filter h of length 4K-1 has the centre tap 1/2 and every other
tap zero; its amplitude response A satisfies A(f) + A(h_rate/2 - f) = 1, so
its stopband error at h_rate/2 - f equals its passband error at f, and it
is designed as a filter g of 2K taps on the band [0, passband edge] (the
side taps of h are g/2, Vaidyanathan and Nguyen's method). Up and down by 2
through it cost K multiplies per output sample.
"""
import argparse
import pathlib
import re
import sys

import numpy as np
from scipy import signal

# Flat to 20 kHz at 44.1 kHz: the passband edge as a fraction of any base rate.
PASSBAND_EDGE = 20000.0 / 44100.0
# Where the first stage is held much closer to 1: 15 kHz at 48 kHz. Images of
# the input below it land from 1 - 0.3125 fs upwards, and there the first
# stage attenuates ten times more (the weight) than near its transition.
LOUD_BAND_EDGE = 15000.0 / 48000.0
LOUD_BAND_WEIGHT = 10.0

# Each stage: (name, K, bands in the stage's own base rate, weights). The
# later stages run at 2 fs and 4 fs: their passband must cover the first
# stage's whole transition band (to 1 - PASSBAND_EDGE of fs), which at their
# own rate is a short band, so they can be short.
FIRST_TRANSITION_END = 1.0 - PASSBAND_EDGE
STAGES = [
    ("kStage1", 18, [(0.0, LOUD_BAND_EDGE), (LOUD_BAND_EDGE + 1e-4, PASSBAND_EDGE)], [LOUD_BAND_WEIGHT, 1.0]),
    ("kStage2", 6, [(0.0, FIRST_TRANSITION_END / 2.0)], [1.0]),
    ("kStage3", 4, [(0.0, FIRST_TRANSITION_END / 4.0)], [1.0]),
]

TAPS_HEADER = pathlib.Path(__file__).with_name("halfband_taps.h")


def side_taps(k, bands, weights):
    """The side taps h[c + 2j + 1], j = 0..K-1, of the halfband, in float."""
    edges = [e for band in bands for e in band]
    g = signal.remez(2 * k, edges, [1.0] * len(bands), weight=weights, fs=1.0, maxiter=500)
    # g is symmetric with 2K taps; h's side taps from the centre outwards are
    # g[K], g[K+1], ..., g[2K-1], halved.
    return np.float32(g[k:] / 2.0)


def amplitude(side, f):
    """The zero-phase response at f (fractions of the filter's input rate,
    which is half its own)."""
    w = np.pi * np.asarray(f, dtype=np.float64)  # radians per sample at the filter's rate
    a = np.full(w.shape, 0.5)
    for j, t in enumerate(side.astype(np.float64)):
        a += 2.0 * t * np.cos((2 * j + 1) * w)
    return a


def figures(side, passband_edge, loud_edge=None):
    """Passband ripple (dB, one pass), stopband attenuation (dB) from
    1 - passband_edge, and from 1 - loud_edge where given."""
    f = np.linspace(0.0, passband_edge, 4001)
    ripple = np.max(np.abs(20.0 * np.log10(amplitude(side, f))))
    stop = np.linspace(1.0 - passband_edge, 1.0, 4001)
    attenuation = -20.0 * np.log10(np.max(np.abs(amplitude(side, stop))))
    far = None
    if loud_edge is not None:
        stop = np.linspace(1.0 - loud_edge, 1.0, 4001)
        far = -20.0 * np.log10(np.max(np.abs(amplitude(side, stop))))
    return ripple, attenuation, far


def designed():
    out = []
    for name, k, bands, weights in STAGES:
        out.append((name, k, bands, side_taps(k, bands, weights)))
    return out


def cxx_taps(name, side):
    values = ",\n    ".join(", ".join("%.9gf" % float(t) for t in side[i:i + 4]) for i in range(0, len(side), 4))
    return "constexpr float %sSide[%d] = {\n    %s};" % (name, len(side), values)


def committed_taps():
    text = TAPS_HEADER.read_text()
    found = {}
    for m in re.finditer(r"constexpr float (\w+)Side\[(\d+)\] = \{([^}]*)\};", text):
        found[m.group(1)] = np.array([float(v.rstrip("f")) for v in m.group(3).replace("\n", " ").split(",")
                                      if v.strip()], dtype=np.float32)
    return found


def report(stages):
    for name, k, bands, side in stages:
        edge = bands[-1][1]
        loud = bands[0][1] if len(bands) > 1 else None
        ripple, attenuation, far = figures(side, edge, loud)
        line = "%s: %d taps (K = %d), passband to %.4f of its input rate: ripple +-%.2g dB, " \
               "stopband from %.4f: %.1f dB" % (name, 4 * k - 1, k, edge, ripple, 1.0 - edge, attenuation)
        if far is not None:
            line += ", from %.4f: %.1f dB" % (1.0 - loud, far)
        print(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="check halfband_taps.h against the design")
    args = parser.parse_args()
    stages = designed()
    if not args.check:
        report(stages)
        for name, _, _, side in stages:
            print(cxx_taps(name, side))
        return 0
    committed = committed_taps()
    failed = False
    for name, k, bands, side in stages:
        have = committed.get(name)
        if have is None or len(have) != k:
            print("%s: not in %s with %d side taps" % (name, TAPS_HEADER.name, k))
            failed = True
            continue
        # Another scipy may land a few float steps away; the design holds
        # if the taps are that close.
        worst = np.max(np.abs(have.astype(np.float64) - side.astype(np.float64)))
        if worst > 1e-6:
            print("%s: the committed taps differ from the design by up to %.3g" % (name, worst))
            failed = True
    report([(name, k, bands, committed.get(name, side)) for name, k, bands, side in stages])
    print("halfband_taps.h %s the design" % ("differs from" if failed else "matches"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
