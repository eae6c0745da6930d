"""relaxdist against the textbook methods (textbook.py) on the same data, in one run: accuracy on
the bimodal T2 sample, the spurious long-T2 peak of magnitude data, the time of one decay, a batch
of 10,000 decays, and a T1-T2 map. Prints the details, then one BENCH line per measurement
(bench/README.md). The textbook's fits of the realisations run on all cores, as relaxdist's batch does;
its time for one decay is measured alone. Usage: compare_textbook.py BIN_FOLDER [REALISATIONS [BATCH]]
(default 50 at each signal-to-noise ratio, as many magnitude decays, and a batch of 10,000)."""
import multiprocessing
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import synthetic
import textbook

relaxdist = os.path.join(sys.argv[1], "relaxdist")
count = int(sys.argv[2]) if len(sys.argv) > 2 else 50
batch_size = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
ROUNDS = int(os.environ.get("RELAXDIST_BENCH_ROUNDS", "3"))  # of the batch and of the map
# RELAXDIST_BENCH_TIMING_ONLY=1: the batch and the map alone (the textbook's fits of the decays take
# the better part of an hour on a loaded machine)
TIMING_ONLY = os.environ.get("RELAXDIST_BENCH_TIMING_ONLY") == "1"
work = tempfile.mkdtemp(prefix="relaxdist-bench-")
bench_lines = []
CUT = np.sqrt(synthetic.SHORT * synthetic.LONG)  # between the two peaks
# relaxdist's default grid until it started at the first echo; the textbook keeps it
GRID = np.logspace(np.log10(0.1e-3), np.log10(10 * synthetic.ECHOES[-1]), 100)


def bench(case, measured, baseline, unit, what):
    ratio = measured / baseline if baseline else float("nan")
    bench_lines.append(f"BENCH\trelaxdist\t{case}\t{measured:.4g}\t{baseline:.4g}\t{unit}\t{ratio:.3g}\t{what}")


def run_relaxdist(files, *options):
    out = subprocess.run([relaxdist, *files, "--json", "--cutoff", f"{CUT:.6g}", *options],
                         check=True, capture_output=True, text=True).stdout
    result = json.loads(out)
    return result if isinstance(result, list) else [result]


def numbers_of_report(r):
    """The short peak's fraction and the two sides' log-means from relaxdist's report: the peaks on
    either side of the cut merged (the log-mean of merged peaks is the fraction-weighted mean of
    their log-positions)."""
    sides = [[p for p in r["peaks"] if p["position"] < CUT], [p for p in r["peaks"] if p["position"] >= CUT]]
    positions = []
    for side in sides:
        weight = sum(p["fraction"] for p in side)
        positions.append(10 ** (sum(p["fraction"] * np.log10(p["position"]) for p in side) / weight) if weight else np.nan)
    return r["cutoffs"][0]["below"], positions[0], positions[1]


def numbers_of_distribution(f):
    below = GRID < CUT
    fraction = f[below].sum() / f.sum()
    short = 10 ** (np.sum(f[below] * np.log10(GRID[below])) / f[below].sum())
    long = 10 ** (np.sum(f[~below] * np.log10(GRID[~below])) / f[~below].sum())
    return fraction, short, long


def errors(numbers):
    a = np.array(numbers)
    return (np.mean(np.abs(a[:, 0] - synthetic.FRACTION)), np.mean(np.abs(a[:, 1] / synthetic.SHORT - 1)),
            np.mean(np.abs(a[:, 2] / synthetic.LONG - 1)))


# 1. Accuracy: 50 noise realisations at each signal-to-noise ratio.
signal = synthetic.bimodal_signal()
kernel = textbook.t2_kernel(synthetic.ECHOES, GRID)
alphas = textbook.weights(kernel)
rng = np.random.default_rng(2026)


def textbook_fit(y):
    return textbook.nnls_gcv(kernel, y, alphas)[0]


pool = multiprocessing.Pool(os.cpu_count())
for snr in (100.0, 1000.0):
    files, decays = [], []
    for k in range(count):
        y = synthetic.noisy(signal, snr, rng)
        path = os.path.join(work, f"snr{snr:g}_{k}.txt")
        synthetic.write_decay(path, synthetic.ECHOES, y)
        files.append(path)
        decays.append(y)
    if TIMING_ONLY:
        continue
    theirs = [numbers_of_distribution(f) for f in pool.map(textbook_fit, decays)]
    ours = [numbers_of_report(r) for r in run_relaxdist(files)]
    e_ours, e_theirs = errors(ours), errors(theirs)
    print(f"SNR {snr:g}, {count} realisations: mean error of relaxdist / textbook")
    for name, a, b in zip(("short peak fraction", "short peak position", "long peak position"), e_ours, e_theirs):
        print(f"  {name:22s} {a:.5f} / {b:.5f}")
        bench(f"mean error, {name}, SNR {snr:g}", a, b, "fraction" if "fraction" in name else "relative", f"textbook NNLS + GCV, {count} realisations")

if not TIMING_ONLY:
    # 2. Magnitude data decaying into the noise: the amplitude beyond the long peak (above 0.5 s).
    mag_files, mag_decays = [], []
    for k in range(count):
        noise = rng.normal(0, 1 / 100.0, (2, signal.size))
        y = np.hypot(signal + noise[0], noise[1])
        path = os.path.join(work, f"magnitude_{k}.txt")
        synthetic.write_decay(path, synthetic.ECHOES, y)
        mag_files.append(path)
        mag_decays.append(y)
    spurious_textbook = [f[GRID > 0.5].sum() / f.sum() for f in pool.map(textbook_fit, mag_decays)]
    pool.close()


    def spurious(report):
        # The cut-off at 0.5 s: what lies above it belongs to no peak of the sample.
        return report["cutoffs"][1]["above"]


    plain = np.mean([spurious(r) for r in run_relaxdist(mag_files, "--cutoff", "0.5")])
    offset = np.mean([spurious(r) for r in run_relaxdist(mag_files, "--cutoff", "0.5", "--offset")])
    print(f"magnitude data, SNR 100: amplitude above 0.5 s, of the total: relaxdist {plain:.4f}, with --offset {offset:.4f}, "
          f"textbook {np.mean(spurious_textbook):.4f}")
    bench("spurious long T2 on magnitude data, --offset", offset, 0.01, "fraction", "the aim, 1 % of the total")
    bench("spurious long T2 on magnitude data, no offset", plain, np.mean(spurious_textbook), "fraction", "textbook NNLS + GCV")

    # 3. One decay, the weight chosen among 40: the whole relaxdist process against the textbook's
    # fit alone in a running interpreter.
    one = os.path.join(work, "snr1000_0.txt")
    y_one = np.loadtxt(one)[:, 1]
    textbook_seconds = []
    for _ in range(3):
        started = time.perf_counter()
        textbook_fit(y_one)
        textbook_seconds.append(time.perf_counter() - started)
    runs = []
    for _ in range(21):
        started = time.perf_counter()
        subprocess.run([relaxdist, one], check=True, capture_output=True)
        runs.append(time.perf_counter() - started)
    ours_s, theirs_s = np.median(runs), np.median(textbook_seconds)
    print(f"one 4,096-echo decay, 40 weights: relaxdist (whole process) {ours_s * 1e3:.1f} ms, textbook (fit alone) {theirs_s * 1e3:.1f} ms")
    bench("one 4,096-echo decay, weight by GCV (40 + refinement)", ours_s * 1e3, theirs_s * 1e3, "ms",
          "textbook NNLS + GCV over 40 weights (scipy nnls), fit alone")

else:
    pool.close()

# 4. A batch of 10,000 decays (the files of both ratios, each named many times), all cores, in
# ROUNDS rounds; the median, with the load average before each round.
batch = [f for f in sorted(os.listdir(work)) if f.startswith("snr")]
batch = [os.path.join(work, f) for f in batch] * (batch_size // len(batch) + 1)
batch = batch[:batch_size]
batch_rounds = []
for _ in range(ROUNDS):
    load = os.getloadavg()[0]
    started = time.perf_counter()
    subprocess.run([relaxdist, *batch, "--json"], check=True, stdout=subprocess.DEVNULL)
    batch_rounds.append(time.perf_counter() - started)
    print(f"batch of {len(batch)} decays on {os.cpu_count()} cores: {batch_rounds[-1]:.2f} s (load average {load:.1f})")
batch_s = float(np.median(batch_rounds))
bench(f"batch of {len(batch)} decays, {os.cpu_count()} cores, median of {ROUNDS}", batch_s, 15.0 * len(batch) / 10000, "s",
      f"the aim, 15 s for 10,000 (scaled); rounds {min(batch_rounds):.2f} to {max(batch_rounds):.2f} s")

# 5. A 30 x 4,096 T1-T2 map on 100 x 100 bins (inversion recovery), both at relaxdist's weight.
tau = np.logspace(-3, np.log10(5), 30)
t = synthetic.ECHOES
truth = [(0.05, 0.02, 0.4), (0.8, 0.3, 0.6)]
map_signal = sum(a * np.outer(1 - 2 * np.exp(-tau / t1), np.exp(-t / t2)) for t1, t2, a in truth)
map_signal = map_signal + rng.normal(0, 1e-3, map_signal.shape)
map_path = os.path.join(work, "map.txt")
with open(map_path, "w") as f:
    f.write(" ".join(f"{x:.6g}" for x in t) + "\n")
    for i in range(tau.size):
        f.write(f"{tau[i]:.6g} " + " ".join(f"{x:.8g}" for x in map_signal[i]) + "\n")
g1 = np.logspace(np.log10(tau[0] / 2), np.log10(10 * tau[-1]), 100)
g2 = GRID
grid_options = ["--grid", f"{g1[0]:.10g}", f"{g1[-1]:.10g}", "100", "--grid", f"{g2[0]:.10g}", f"{g2[-1]:.10g}", "100"]
# ROUNDS rounds, each of relaxdist choosing the weight, relaxdist at that weight and the
# textbook at it; the ratios of each round, their median.
map_rounds = []
for _ in range(ROUNDS):
    load = os.getloadavg()[0]
    started = time.perf_counter()
    auto = run_relaxdist([map_path], "--kernel", "t1ir-t2", *grid_options)[0]
    auto_s = time.perf_counter() - started
    alpha = auto["alpha"]
    started = time.perf_counter()
    given = run_relaxdist([map_path], "--kernel", "t1ir-t2", "--alpha", repr(alpha), *grid_options)[0]
    given_s = time.perf_counter() - started
    started = time.perf_counter()
    fmap = textbook.map_fista(textbook.t1ir_kernel(tau, g1), textbook.t2_kernel(t, g2), map_signal, alpha)
    fista_s = time.perf_counter() - started
    map_rounds.append((given_s, auto_s, fista_s))
    print(f"T1-T2 map round: relaxdist at alpha {alpha:.3g} {given_s:.2f} s, choosing it {auto_s:.2f} s, textbook FISTA {fista_s:.2f} s "
          f"(load average {load:.1f})")
given_s, auto_s, fista_s = (float(np.median([r[k] for r in map_rounds])) for k in range(3))
given_ratio = float(np.median([r[0] / r[2] for r in map_rounds]))
auto_ratio = float(np.median([r[1] / r[2] for r in map_rounds]))
print(f"T1-T2 map: relaxdist's inversion factor {given.get('inversion_factor', float('nan')):.4f} (2 in the data); "
      f"the textbook's amplitude at T1 below the first inversion time: {fmap[g1 < tau[0]].sum() / fmap.sum():.4f} of its total")


def map_peaks_textbook(f):
    peaks = []
    # The two components lie on either side of T2 = sqrt(0.02 x 0.3).
    cut = g2 < np.sqrt(0.02 * 0.3)
    for side in (cut, ~cut):
        part = f[:, side]
        w = part.sum()
        t1 = 10 ** (np.sum(part.sum(axis=1) * np.log10(g1)) / w)
        t2 = 10 ** (np.sum(part.sum(axis=0) * np.log10(g2[side])) / w)
        peaks.append((t1, t2, w / f.sum()))
    return peaks


def map_peaks_report(r):
    """relaxdist's peaks merged on either side of the same T2 as the textbook's (a merged peak's
    log-mean is the fraction-weighted mean of its parts' log-positions)."""
    merged = []
    for low in (True, False):
        side = [p for p in r["peaks"] if (p["position"][1] < np.sqrt(0.02 * 0.3)) == low]
        w = sum(p["fraction"] for p in side)
        if w == 0:
            return []
        t1 = 10 ** (sum(p["fraction"] * np.log10(p["position"][0]) for p in side) / w)
        t2 = 10 ** (sum(p["fraction"] * np.log10(p["position"][1]) for p in side) / w)
        merged.append((t1, t2, w))
    return merged


for name, peaks in (("relaxdist", map_peaks_report(given)), ("textbook", map_peaks_textbook(fmap))):
    worst_fraction = max(abs(p[2] - q[2]) for p, q in zip(peaks, truth)) if len(peaks) == 2 else np.nan
    worst_position = max(max(abs(np.log10(p[0] / q[0])), abs(np.log10(p[1] / q[1]))) for p, q in zip(peaks, truth)) if len(peaks) == 2 else np.nan
    print(f"T1-T2 map, {name}: {len(peaks)} sides, worst fraction error {worst_fraction:.4f}, worst position error {worst_position:.4f} decades")
    bench(f"T1-T2 map, {name}, worst peak fraction error", worst_fraction, 0.005, "fraction", "the aim, 0.005")
    bench(f"T1-T2 map, {name}, worst peak position error", worst_position, 0.02, "decades", "the aim, 0.02 decades")
print(f"T1-T2 map 30 x 4,096 on 100 x 100: relaxdist at alpha {alpha:.3g} {given_s:.2f} s (with the weight chosen by GCV {auto_s:.2f} s), "
      f"textbook FISTA {fista_s:.2f} s")
bench(f"T1-T2 map 30 x 4,096, 100 x 100 bins, one weight, median ratio of {ROUNDS}", given_s, fista_s, "s",
      f"textbook compression + FISTA in numpy, same weight; ratio {given_ratio:.3g}")
bench(f"T1-T2 map 30 x 4,096, 100 x 100 bins, weight by GCV, median ratio of {ROUNDS}", auto_s, fista_s, "s",
      f"textbook compression + FISTA in numpy at that one weight; ratio {auto_ratio:.3g}")

subprocess.run(["rm", "-rf", work])
print("\n".join(bench_lines))
