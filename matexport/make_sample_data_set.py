#!/usr/bin/env python3
"""Writes the sample data set that the data-link stand-in serves: a proton free-induction decay
as the receiver hands it over after the 200 kHz digital filter, slightly off resonance, decaying
with T2* and carrying white noise on both channels.

Usage: make_sample_data_set.py [installation folder]   (default: share/tessora beside this script)
The output is fixed by the seed, so running it again reproduces the committed files exactly.
"""
import math
import os
import random
import sys

POINTS = 4096
SWEEP_WIDTH_HZ = 200000.0        # the "200kHz" filter: dwell 5 us
SPECTROMETER_MHZ = 20.00135      # proton frequency of the 0.47 T magnet
OFFSET_HZ = 1250.0               # off resonance
T2_STAR_S = 0.004
AMPLITUDE = 8000.0               # ADC units
PHASE_RAD = math.radians(25.0)
NOISE_SIGMA = 60.0               # ADC units, each channel
SEED = 20240611


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "share", "tessora")
    data = os.path.join(root, "!!data")
    rng = random.Random(SEED)
    dwell_s = 1.0 / SWEEP_WIDTH_HZ

    with open(os.path.join(data, "current.dat"), "w", newline="\n") as out:
        out.write("# Current data set: one complex point a line, real part then imaginary part.\n")
        out.write("# %d points, dwell %g us, %g Hz off resonance, T2* %g ms\n"
                  % (POINTS, dwell_s * 1e6, OFFSET_HZ, T2_STAR_S * 1e3))
        for k in range(POINTS):
            t = k * dwell_s
            envelope = AMPLITUDE * math.exp(-t / T2_STAR_S)
            angle = 2.0 * math.pi * OFFSET_HZ * t + PHASE_RAD
            re = envelope * math.cos(angle) + rng.gauss(0.0, NOISE_SIGMA)
            im = envelope * math.sin(angle) + rng.gauss(0.0, NOISE_SIGMA)
            out.write("%r %r\n" % (round(re, 4), round(im, 4)))

    with open(os.path.join(data, "current.par"), "w", newline="\n") as out:
        out.write("# Parameters of the current data set: name, then value.\n")
        out.write("sf %r\n" % SPECTROMETER_MHZ)
        out.write("filter 200kHz\n")
        out.write("si %d\n" % POINTS)
        out.write("ns 16\n")
        out.write("rg 40\n")
        out.write("p90 5.2\n")
        out.write("rd 2000\n")


if __name__ == "__main__":
    main()
