#!/usr/bin/env python3
"""Benchmark of curvan against scipy.optimize.curve_fit on the same data sets, in one run.

usage: compare_scipy.py BIN_DIR     (CURVAN_BENCH_SIZES=1000,4096 measures only those sizes;
                                     CURVAN_BENCH_WHOLE_RUNS=0 leaves out the whole processes)

Each data set is a noisy multi-exponential decay (X in ms, 1 to 3 exponentials) or an inversion
recovery M0 (1 - 2 exp(-t / T1)) fitted with /e 2 (delays spread by a factor from 1 ms to 5 s),
of 24 to 262,145 points (the last the most curvan's data vectors hold), written to a text file.
Three things are measured, each against its baseline in this run:

- The fit alone, in processor time (of the process, all its threads: on a machine that other work
  shares, what the fit itself took, which the wall clock is not): curvan's ExpFit called
  repeatedly in one process (curvan_fit_timer, which
  prepares the fit exactly as curvan does), in its AVX2 form and with the plain form forced
  (TPMATH_PLAIN_PASS=1, what a processor without AVX2 runs), against curve_fit called repeatedly
  in this running interpreter on the same scaled data, within the same bounds, with the
  trust-region reflective method that scipy uses for bounded problems (tolerances 1e-12): once
  from curvan's own starting values, once from a good start (the parameters the data were made
  from), where scipy needs only a few steps. The four take turns in rounds; each ratio is the
  median of the rounds' ratios (each round: the median call of each side), with their quartiles
  and the lowest and highest of them; each row ends with the load average (one minute) after it.
- The whole process: curvan FILE /e N against scipy_fit.py (numpy's loadtxt, the same
  preparation, curve_fit) started as a new interpreter, taking turns.
- The start-up: curvan /h against curvan_empty_program, a program that does nothing, linked as
  curvan is; both through bench/process/process_timer.

Each row shows the median time of each side, the ratios (below 1: curvan is the faster) with
their spread over the rounds, the largest relative difference between curvan's fitted curve and
scipy's from the good start at the data's X (relative to the largest |Y|) and the ratio of their
sums of squares (below 1: curvan's fit is the closer). A BENCH line repeats each measurement.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The fit alone is timed in processor time: numpy's linear algebra in this interpreter runs on one
# thread, as curvan's fit does, so that both count the work of one fit. Whole runs keep the
# environment they were started with.
WHOLE_RUN_ENV = dict(os.environ)
for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[variable] = "1"

import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scipy_fit import fit as scipy_fit_scaled  # noqa: E402

BIN = sys.argv[1]
CURVAN = os.path.join(BIN, "curvan")
FIT_TIMER = os.path.join(BIN, "curvan_fit_timer")
EMPTY = os.path.join(BIN, "curvan_empty_program")
PROCESS_TIMER = os.path.join(BIN, "process_timer")
SCIPY_FIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scipy_fit.py")
PYTHON = sys.executable

SIZES = [int(v) for v in os.environ.get("CURVAN_BENCH_SIZES", "24,256,1000,4096,65536,262145").split(",")]
# Whole processes take long where scipy's interpreter starts slowly (a loaded machine): they can be
# left out when only the fit alone is looked at.
WHOLE_RUNS = os.environ.get("CURVAN_BENCH_WHOLE_RUNS", "1") != "0"
RECOVERY = "ir"  # the inversion recovery, fitted with /e 2
MODELS = [1, 2, 3, RECOVERY]
TRUTH = {  # (amplitude, T2 in ms) per exponential; the recovery's M0 is an exponential of rate 0
    1: [(1.0, 50.0)],
    2: [(0.6, 20.0), (0.4, 150.0)],
    3: [(0.5, 5.0), (0.3, 40.0), (0.2, 300.0)],
    RECOVERY: [(1.0, np.inf), (-2.0, 800.0)],
}
NOISE = 0.002
BOUNDS = {1: ([0.0, -100.0, -1e6], [100.0, 100.0, 1e6]), 2: ([0.0, 0.0, 0.0], [100.0, 100.0, 1e6])}


def exponentials(model):
    return len(TRUTH[model])


def make_data(n, model, rng):
    if model == RECOVERY:
        t = np.geomspace(1.0, 5000.0, n)
    else:
        t = np.linspace(1000.0 / n, 1000.0, n)
    y = sum(a * np.exp(-t / t2) for a, t2 in TRUTH[model]) + rng.normal(0.0, NOISE, n)
    return t, y


def good_start(model, x_scale, y_scale):
    """The parameters the data were made from, on the scaled data (B layout, no constant)."""
    return [0.0] + [v for a, t2 in TRUTH[model] for v in (a / y_scale, x_scale / t2)]


def spread(times):
    return f"{min(times):.3g}-{max(times):.3g}"


def curve(x, b):
    return b[0] + sum(b[2 * i + 1] * np.exp(-b[2 * i + 2] * x) for i in range((len(b) - 1) // 2))


def timer_run(path, nexp, per_round, plain):
    env = dict(os.environ, TPMATH_PLAIN_PASS="1" if plain else "0")
    out = subprocess.run([FIT_TIMER, path, str(nexp), str(per_round)], capture_output=True, text=True,
                         check=True, env=env).stdout.split("\n")
    return {line.split()[0]: line.split()[1:] for line in out if line}


def fit_alone(path, x, y, model, rounds, per_round):
    """Per-call times (ms) of each side, per round: curvan's ExpFit (AVX2 and plain form), curve_fit
    from curvan's start and from the good start; and the fits (data units) of curvan and of scipy
    from the good start."""
    nexp = exponentials(model)
    times = {"curvan": [], "plain": [], "scipy": [], "good": []}
    for _ in range(rounds):
        fields = timer_run(path, nexp, per_round, False)
        times["curvan"].append([float(v) for v in fields["cpu"]])
        times["plain"].append([float(v) for v in timer_run(path, nexp, per_round, True)["cpu"]])
        x_scale, y_scale, data_type = float(fields["scale"][0]), float(fields["scale"][1]), int(fields["scale"][2])
        start = [float(v) for v in fields["start"]]
        curvan_b = [float(v) for v in fields["fit"]]
        xs, ys = x / x_scale, y / y_scale
        lo, hi = BOUNDS[data_type]
        lower, upper = [lo[0]] + [lo[1], lo[2]] * nexp, [hi[0]] + [hi[1], hi[2]] * nexp
        for side, begin in (("scipy", start), ("good", good_start(model, x_scale, y_scale))):
            calls = []
            for _ in range(per_round):
                began = time.process_time()
                b = scipy_fit_scaled(xs, ys, nexp, begin, lower, upper)
                calls.append((time.process_time() - began) * 1e3)
            times[side].append(calls)
    scipy_b = [0.0] + [v for i in range(nexp) for v in (b[2 * i] * y_scale, b[2 * i + 1] / x_scale)]
    return times, curvan_b, scipy_b


def round_ratios(times, side, baseline):
    """The median, lowest and highest of the rounds' ratios (each round's median call over the
    baseline's), and their quartiles."""
    ratios = [statistics.median(a) / statistics.median(b) for a, b in zip(times[side], times[baseline])]
    quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [ratios[0]] * 3
    return statistics.median(ratios), min(ratios), max(ratios), quartiles[0], quartiles[2]


def whole_process(path, nexp, runs):
    """Wall-clock times (ms) of whole curvan runs and of whole scipy_fit.py runs, taking turns."""
    commands = [[CURVAN, path, "/e", str(nexp)], [PYTHON, SCIPY_FIT, path, str(nexp)]]
    times = [[], []]
    for command in commands:  # warm-up: page cache, imports compiled
        subprocess.run(command, capture_output=True, check=True, env=WHOLE_RUN_ENV)
    for _ in range(runs):
        for side, command in enumerate(commands):
            began = time.perf_counter()
            subprocess.run(command, capture_output=True, check=True, env=WHOLE_RUN_ENV)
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
    print("curvan's fit alone against scipy.optimize.curve_fit (trf): median processor times in ms; ratios = median of the "
          "rounds' ratios [lowest-highest]; scipy from curvan's start and from a good start (the truth); "
          "curvan's AVX2 form and its plain form (TPMATH_PLAIN_PASS=1); whole runs against scipy_fit.py")
    print(f"{'points':>7} {'model':>5} | {'curvan':>7} {'plain':>7} {'scipy':>8} {'good':>8} | "
          f"{'vs good start':>19} {'plain vs good':>19} {'vs curvan start':>19} | "
          f"{'whole: curvan':>13} {'scipy':>8} {'ratio':>6} {'spread':>11} | {'curve diff':>10} {'ssr ratio':>9}")
    with tempfile.TemporaryDirectory() as folder:
        for n in SIZES:
            for model in MODELS:
                nexp = exponentials(model)
                name = "inversion recovery /e 2" if model == RECOVERY else f"{nexp} exp"
                x, y = make_data(n, model, rng)
                path = os.path.join(folder, f"d{n}_{model}.txt")
                np.savetxt(path, np.column_stack([x, y]), fmt="%.10g")
                if n <= 4096:
                    rounds, per_round = (11, 7) if n in (256, 1000) else (5, 7)
                else:
                    rounds, per_round = 3, 2 if n == 262145 else 3
                runs = 11 if n <= 4096 else 5
                times, bc, bs = fit_alone(path, x, y, model, rounds, per_round)
                wc, ws = whole_process(path, nexp, runs) if WHOLE_RUNS else ([float("nan")], [float("nan")])
                med = {side: statistics.median(v for calls in times[side] for v in calls) for side in times}
                wmc, wms = statistics.median(wc), statistics.median(ws)
                good, plain, own = (round_ratios(times, side, baseline)
                                    for side, baseline in (("curvan", "good"), ("plain", "good"), ("curvan", "scipy")))
                diff = np.max(np.abs(curve(x, bc) - curve(x, bs))) / np.max(np.abs(y))
                ssr_ratio = np.sum((curve(x, bc) - y) ** 2) / np.sum((curve(x, bs) - y) ** 2)

                def shown(r):
                    return f"{r[0]:.3f} [{r[1]:.3f}-{r[2]:.3f}]"

                load = os.getloadavg()[0]

                print(f"{n:>7} {'ir' if model == RECOVERY else nexp:>5} | {med['curvan']:>7.3f} {med['plain']:>7.3f} "
                      f"{med['scipy']:>8.3f} {med['good']:>8.3f} | {shown(good):>19} {shown(plain):>19} "
                      f"{shown(own):>19} | {wmc:>13.1f} {wms:>8.1f} {wmc / wms:>6.3f} {spread(wc):>11} | "
                      f"{diff:>10.1e} {ssr_ratio:>9.6f} | load {load:.1f}", flush=True)
                what = (f"{rounds} rounds of {per_round} calls each, rounds' ratios {{lo:.3f}}-{{hi:.3f}}, "
                        f"quartiles {{q1:.3f}}-{{q3:.3f}}")
                for case, side, base, r, baseline in (
                        ("", "curvan", "good", good, "scipy curve_fit (trf) from a good start"),
                        (", plain form", "plain", "good", plain, "scipy curve_fit (trf) from a good start"),
                        (", curvan's start", "curvan", "scipy", own, "scipy curve_fit (trf) from curvan's start")):
                    print(f"BENCH\tcurvan\tfit alone, {n} points, {name}{case}\t{med[side]:.4f}\t{med[base]:.4f}\tms\t"
                          f"{r[0]:.3f}\t{baseline} in a running interpreter, "
                          f"{what.format(lo=r[1], hi=r[2], q1=r[3], q3=r[4])}; curves within {diff:.0e}, sums of squares "
                          f"{ssr_ratio:.6f}; load average {load:.1f}", flush=True)
                if WHOLE_RUNS:
                    print(f"BENCH\tcurvan\twhole run, {n} points, {name}\t{wmc:.3f}\t{wms:.3f}\tms\t{wmc / wms:.3f}\t"
                          f"python3 scipy_fit.py (loadtxt, curve_fit), {runs} runs each", flush=True)
    curvan, empty = start_up(5, 41)
    mc, me = statistics.median(curvan), statistics.median(empty)
    print(f"start-up: curvan /h {mc:.3f} ms, empty program linked as curvan {me:.3f} ms, ratio {mc / me:.3f} "
          f"(median of 5 blocks of 41 runs; curvan's blocks {spread(curvan)} ms)")
    print(f"BENCH\tcurvan\tstart-up (curvan /h)\t{mc:.4f}\t{me:.4f}\tms\t{mc / me:.3f}\t"
          f"empty C++ program linked as curvan, 5 x 41 runs each", flush=True)


if __name__ == "__main__":
    main()
