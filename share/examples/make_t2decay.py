#!/usr/bin/env python3
"""Writes t2decay.txt, the sample CPMG echo train that the demo fits with curvan.

128 echoes, one every 2 ms (X in milliseconds), of two water populations:
700 exp(-t / 30 ms) + 300 exp(-t / 120 ms), in receiver units, plus Gaussian noise of
standard deviation 3 from a fixed seed, so the file is the same every time it is made.
Fitting it with "curvan t2decay.txt /e 2" gives amplitudes near 700 and 300 and rates near
0.0333 and 0.00833 per ms.
"""
import math
import os
import random

rng = random.Random(20240611)
lines = []
for k in range(1, 129):
    t = 2.0 * k
    y = 700.0 * math.exp(-t / 30.0) + 300.0 * math.exp(-t / 120.0) + rng.gauss(0.0, 3.0)
    lines.append(f"{t:.1f} {y:.3f}\n")

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "t2decay.txt")
with open(path, "w", newline="\n") as f:
    f.writelines(lines)
