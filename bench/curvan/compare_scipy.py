#!/usr/bin/env python3
"""Benchmark of curvan against scipy.optimize.curve_fit on the same data sets.

Each data set is a noisy multi-exponential decay (X in ms) written to a text file. curvan is timed
as a whole run (start, reading the file, fit, printing); scipy as np.loadtxt plus curve_fit in this
already running interpreter. The largest data set has 262145 points, the most curvan's data
vectors hold (indices 0 to MAX_DATA_SIZE). scipy gets the model, the starting values and the
bounds that curvan uses (computed the same way on the scaled data), and fits with its
trust-region reflective method, the one it uses for bounded problems. The two take turns; the
table shows the median time of their runs (21 each up to 4096 points, 3 above), the ratio
curvan / scipy (below 1: curvan is faster), the largest relative difference between the two sets
of fitted parameters, exponentials matched by rate, and the largest difference between the two
fitted curves at the data's X values relative to the largest Y; a BENCH line repeats each row.
"""
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import curve_fit

CURVAN = sys.argv[1]
SIZES = [24, 256, 4096, 65536, 262145]
TRUTH = {  # (amplitude, T2 in ms) per exponential
    1: [(1.0, 50.0)],
    2: [(0.6, 20.0), (0.4, 150.0)],
    3: [(0.5, 5.0), (0.3, 40.0), (0.2, 300.0)],
}
NOISE = 0.002


def make_data(n, nexp, rng):
    t = np.linspace(1000.0 / n, 1000.0, n)
    y = sum(a * np.exp(-t / t2) for a, t2 in TRUTH[nexp]) + rng.normal(0.0, NOISE, n)
    return t, y


def model(nexp):
    def f(x, *b):
        return sum(b[2 * i] * np.exp(-b[2 * i + 1] * x) for i in range(nexp))
    return f


def curvan_start(x, y, nexp):
    """Starting values and bounds of curvan for decay (T2) data, on the scaled data."""
    ys, xs = y / max(y.max(), 0.0), x / x[-1]
    amp = ys[0] / nexp
    i = 0
    while i < len(ys) - 1 and not ys[i] < ys[0] / 2.718:
        i += 1
    tc = 1.0 / xs[i]
    rates = [tc, 0.8 * tc, 1.2 * tc, 0.6 * tc]
    p0, lo, hi = [], [], []
    for k in range(nexp):
        p0 += [amp, rates[k] if k < len(rates) else tc]
        lo += [0.0, 0.0]
        hi += [100.0, 1e6]
    return xs, ys, p0, (lo, hi)


def fit_scipy(path, nexp):
    data = np.loadtxt(path)
    x, y = data[:, 0], data[:, 1]
    xs, ys, p0, bounds = curvan_start(x, y, nexp)
    b, _ = curve_fit(model(nexp), xs, ys, p0=p0, bounds=bounds, method="trf", ftol=1e-12, xtol=1e-12,
                     gtol=1e-12, max_nfev=10000)
    out = []
    for k in range(nexp):
        out.append((b[2 * k] * y.max(), b[2 * k + 1] / x[-1]))
    return sorted(out, key=lambda p: p[1])


def fit_curvan(path, nexp):
    """The exponentials (amplitude, rate) sorted by rate, and the constant term."""
    r = subprocess.run([CURVAN, path, "/e", str(nexp)], capture_output=True, text=True, check=True)
    v = [float(s) for s in r.stdout.split()]
    if len(v) != 2 * nexp + 1:
        raise RuntimeError(r.stdout)
    return sorted([(v[2 * k + 1], v[2 * k + 2]) for k in range(nexp)], key=lambda p: p[1]), v[0]


def curve(x, exponentials, constant=0.0):
    return constant + sum(a * np.exp(-r * x) for a, r in exponentials)


def timed_in_turns(fns, repeats):
    """Runs the functions in turn, repeats rounds; the median time and last result of each."""
    times, results = [[] for _ in fns], [None for _ in fns]
    for _ in range(repeats):
        for i, fn in enumerate(fns):
            start = time.perf_counter()
            results[i] = fn()
            times[i].append(time.perf_counter() - start)
    return [statistics.median(t) for t in times], results


def main():
    rng = np.random.default_rng(7)
    print("curvan (whole run) against scipy.optimize.curve_fit (loadtxt + trf fit), median times")
    print(f"{'points':>8} {'exps':>4} {'curvan ms':>10} {'scipy ms':>10} {'curvan/scipy':>13} "
          f"{'max rel diff':>13} {'curve diff':>11}  rates per ms (curvan | scipy)")
    with tempfile.TemporaryDirectory() as tmp:
        for n in SIZES:
            for nexp in (1, 2, 3):
                x, y = make_data(n, nexp, rng)
                path = os.path.join(tmp, f"d{n}_{nexp}.txt")
                np.savetxt(path, np.column_stack([x, y]), fmt="%.10g")
                repeats = 21 if n <= 4096 else 3
                (tc, ts), ((pc, constant), ps) = timed_in_turns(
                    [lambda: fit_curvan(path, nexp), lambda: fit_scipy(path, nexp)], repeats)
                diff = max(abs(a - b) / max(abs(b), 1e-300) for pa, pb in zip(pc, ps) for a, b in zip(pa, pb))
                curve_diff = np.max(np.abs(curve(x, pc, constant) - curve(x, ps))) / np.max(np.abs(y))
                rates_c = " ".join(f"{r:.5g}" for _, r in pc)
                rates_s = " ".join(f"{r:.5g}" for _, r in ps)
                print(f"{n:>8} {nexp:>4} {tc * 1e3:>10.1f} {ts * 1e3:>10.1f} {tc / ts:>13.2f} {diff:>13.2e} {curve_diff:>11.1e}  "
                      f"{rates_c} | {rates_s}")
                print(f"BENCH\tcurvan\t{n} points, {nexp} exp\t{tc * 1e3:.3f}\t{ts * 1e3:.3f}\tms\t{tc / ts:.2f}\t"
                      f"scipy curve_fit; params within {diff:.1e}, curves {curve_diff:.0e}", flush=True)


if __name__ == "__main__":
    main()
