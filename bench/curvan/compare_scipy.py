#!/usr/bin/env python3
"""Benchmark of curvan against scipy.optimize.curve_fit on the same data sets, in one run.

usage: compare_scipy.py BIN_DIR

Each data set is a noisy multi-exponential decay (X in ms, 1 to 3 exponentials, 24 to 262,145
points, the last the most curvan's data vectors hold) written to a text file. Three things are
measured, each against its baseline in this run:

- The fit alone: curvan's ExpFit called repeatedly in one process (curvan_fit_timer, which
  prepares the fit exactly as curvan does), against curve_fit called repeatedly in this running
  interpreter on the same scaled data, from the same starting values, within the same bounds,
  with the trust-region reflective method that scipy uses for bounded problems (tolerances 1e-12).
  The two take turns in rounds.
- The whole process: curvan FILE /e N against scipy_fit.py (numpy's loadtxt, the same
  preparation, curve_fit) started as a new interpreter, taking turns.
- The start-up: curvan /h against curvan_empty_program, a program that does nothing, linked as
  curvan is; both through bench/process/process_timer.

Each row shows the median time of each side, the ratio of the medians (below 1: curvan is the
faster), the spread (the lowest and highest time of curvan's runs), the largest relative
difference between the two fitted curves at the data's X (relative to the largest |Y|) and the
ratio of the sums of squares (below 1: curvan's fit is the closer). A BENCH line repeats each
measurement.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scipy_fit import fit as scipy_fit_scaled  # noqa: E402

BIN = sys.argv[1]
CURVAN = os.path.join(BIN, "curvan")
FIT_TIMER = os.path.join(BIN, "curvan_fit_timer")
EMPTY = os.path.join(BIN, "curvan_empty_program")
PROCESS_TIMER = os.path.join(BIN, "process_timer")
SCIPY_FIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scipy_fit.py")
PYTHON = sys.executable

SIZES = [24, 256, 4096, 65536, 262145]
TRUTH = {  # (amplitude, T2 in ms) per exponential
    1: [(1.0, 50.0)],
    2: [(0.6, 20.0), (0.4, 150.0)],
    3: [(0.5, 5.0), (0.3, 40.0), (0.2, 300.0)],
}
NOISE = 0.002
BOUNDS = {1: ([0.0, -100.0, -1e6], [100.0, 100.0, 1e6]), 2: ([0.0, 0.0, 0.0], [100.0, 100.0, 1e6])}


def make_data(n, nexp, rng):
    t = np.linspace(1000.0 / n, 1000.0, n)
    y = sum(a * np.exp(-t / t2) for a, t2 in TRUTH[nexp]) + rng.normal(0.0, NOISE, n)
    return t, y


def spread(times):
    return f"{min(times):.3g}-{max(times):.3g}"


def curve(x, b):
    return b[0] + sum(b[2 * i + 1] * np.exp(-b[2 * i + 2] * x) for i in range((len(b) - 1) // 2))


def fit_alone(path, x, y, nexp, rounds, per_round):
    """Per-call times (ms) of curvan's ExpFit and of curve_fit, and the two results (data units)."""
    curvan_ms, scipy_ms = [], []
    for _ in range(rounds):
        out = subprocess.run([FIT_TIMER, path, str(nexp), str(per_round)], capture_output=True, text=True,
                             check=True).stdout.split("\n")
        fields = {line.split()[0]: line.split()[1:] for line in out if line}
        x_scale, y_scale, data_type = float(fields["scale"][0]), float(fields["scale"][1]), int(fields["scale"][2])
        start = [float(v) for v in fields["start"]]
        curvan_ms += [float(v) for v in fields["ms"]]
        curvan_b = [float(v) for v in fields["fit"]]
        xs, ys = x / x_scale, y / y_scale
        lo, hi = BOUNDS[data_type]
        lower, upper = [lo[0]] + [lo[1], lo[2]] * nexp, [hi[0]] + [hi[1], hi[2]] * nexp
        for _ in range(per_round):
            began = time.perf_counter()
            b = scipy_fit_scaled(xs, ys, nexp, start, lower, upper)
            scipy_ms.append((time.perf_counter() - began) * 1e3)
    scipy_b = [0.0] + [v for i in range(nexp) for v in (b[2 * i] * y_scale, b[2 * i + 1] / x_scale)]
    return curvan_ms, scipy_ms, curvan_b, scipy_b


def whole_process(path, nexp, runs):
    """Wall-clock times (ms) of whole curvan runs and of whole scipy_fit.py runs, taking turns."""
    commands = [[CURVAN, path, "/e", str(nexp)], [PYTHON, SCIPY_FIT, path, str(nexp)]]
    times = [[], []]
    for command in commands:  # warm-up: page cache, imports compiled
        subprocess.run(command, capture_output=True, check=True)
    for _ in range(runs):
        for side, command in enumerate(commands):
            began = time.perf_counter()
            subprocess.run(command, capture_output=True, check=True)
            times[side].append((time.perf_counter() - began) * 1e3)
    return times


def start_up(blocks, repeats):
    """process_timer's wall-clock times of curvan /h and of the empty program, per block."""
    curvan, empty = [], []
    for _ in range(blocks):
        out = subprocess.run([PROCESS_TIMER, str(repeats), CURVAN, "/h", "::", EMPTY], capture_output=True,
                             text=True, check=True).stdout.split("\n")
        times = {line.split()[1]: float(line.split()[2]) for line in out if line.startswith("TIME ")}
        curvan.append(times["0"])
        empty.append(times["1"])
    return curvan, empty


def main():
    rng = np.random.default_rng(7)
    print("curvan against scipy.optimize.curve_fit (trf), median times in ms; spread = curvan's fastest-slowest")
    print(f"{'points':>7} {'exp':>3} | {'fit alone: curvan':>17} {'scipy':>9} {'ratio':>6} {'spread':>13} | "
          f"{'whole: curvan':>13} {'scipy':>8} {'ratio':>6} {'spread':>11} | {'curve diff':>10} {'ssr ratio':>9}")
    with tempfile.TemporaryDirectory() as folder:
        for n in SIZES:
            for nexp in (1, 2, 3):
                x, y = make_data(n, nexp, rng)
                path = os.path.join(folder, f"d{n}_{nexp}.txt")
                np.savetxt(path, np.column_stack([x, y]), fmt="%.10g")
                rounds, per_round = (3, 7) if n <= 4096 else (3, 2 if n == 262145 else 3)
                runs = 11 if n <= 4096 else 5
                fc, fs, bc, bs = fit_alone(path, x, y, nexp, rounds, per_round)
                wc, ws = whole_process(path, nexp, runs)
                mc, ms_, wmc, wms = (statistics.median(v) for v in (fc, fs, wc, ws))
                diff = np.max(np.abs(curve(x, bc) - curve(x, bs))) / np.max(np.abs(y))
                ssr_ratio = np.sum((curve(x, bc) - y) ** 2) / np.sum((curve(x, bs) - y) ** 2)
                print(f"{n:>7} {nexp:>3} | {mc:>17.3f} {ms_:>9.3f} {mc / ms_:>6.3f} {spread(fc):>13} | "
                      f"{wmc:>13.1f} {wms:>8.1f} {wmc / wms:>6.3f} {spread(wc):>11} | {diff:>10.1e} {ssr_ratio:>9.6f}",
                      flush=True)
                print(f"BENCH\tcurvan\tfit alone, {n} points, {nexp} exp\t{mc:.4f}\t{ms_:.4f}\tms\t{mc / ms_:.3f}\t"
                      f"scipy curve_fit (trf) in a running interpreter, {len(fc)} runs each; curves within "
                      f"{diff:.0e}, sums of squares {ssr_ratio:.6f}", flush=True)
                print(f"BENCH\tcurvan\twhole run, {n} points, {nexp} exp\t{wmc:.3f}\t{wms:.3f}\tms\t{wmc / wms:.3f}\t"
                      f"python3 scipy_fit.py (loadtxt, curve_fit), {runs} runs each", flush=True)
    curvan, empty = start_up(5, 41)
    mc, me = statistics.median(curvan), statistics.median(empty)
    print(f"start-up: curvan /h {mc:.3f} ms, empty program linked as curvan {me:.3f} ms, ratio {mc / me:.3f} "
          f"(median of 5 blocks of 41 runs; curvan's blocks {spread(curvan)} ms)")
    print(f"BENCH\tcurvan\tstart-up (curvan /h)\t{mc:.4f}\t{me:.4f}\tms\t{mc / me:.3f}\t"
          f"empty C++ program linked as curvan, 5 x 41 runs each", flush=True)


if __name__ == "__main__":
    main()
