"""How often relaxdist's 95 % intervals of the short peak's fraction and of the log-mean cover the
truth, over independent noise realisations of the bimodal sample (one batch run of relaxdist over
all of them). Usage: coverage.py RELAXDIST [REALISATIONS] [SNR] [N] [SEED] [WIDTH]

SEED draws the data's noise (relaxdist's realisations have their own); WIDTH is the peaks' width in
decades (the sample's 0.12 by default): the truth's fraction and log-mean do not depend on it, as
both peaks are symmetric in log T2. Besides the coverage it prints what explains it: the estimates'
bias and spread over the realisations against the intervals' mean half-width over 1.96, and the
misses on each side. RELAXDIST_COVERAGE_ARGS adds options to relaxdist's command line (a grid, say)."""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

import synthetic

relaxdist = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
snr = float(sys.argv[3]) if len(sys.argv) > 3 else 1000.0
n = int(sys.argv[4]) if len(sys.argv) > 4 else 100
seed = int(sys.argv[5]) if len(sys.argv) > 5 else 20261213
width = float(sys.argv[6]) if len(sys.argv) > 6 else synthetic.WIDTH

rng = np.random.default_rng(seed)
signal = synthetic.bimodal_signal(width=width)
with tempfile.TemporaryDirectory() as work:
    files = []
    for k in range(count):
        path = os.path.join(work, f"decay{k:04d}.txt")
        synthetic.write_decay(path, synthetic.ECHOES, synthetic.noisy(signal, snr, rng))
        files.append(path)
    extra = os.environ.get("RELAXDIST_COVERAGE_ARGS", "").split()
    out = subprocess.run([relaxdist, *files, "--uncertainty", str(n), "--json", *extra], check=True, capture_output=True, text=True)
results = json.loads(out.stdout)

peak_counts = {}
for r in results:
    peak_counts[len(r["peaks"])] = peak_counts.get(len(r["peaks"]), 0) + 1
usable = [r for r in results if len(r["peaks"]) == 2]


def summary(name, truth, estimates, intervals, log):
    scale = np.log10 if log else (lambda v: np.asarray(v, dtype=float))
    e = scale(np.array(estimates))
    low = scale(np.array([i["low"] for i in intervals]))
    high = scale(np.array([i["high"] for i in intervals]))
    t = scale(truth)
    covered = np.mean((low <= t) & (t <= high))
    unit = " decades" if log else ""
    print(f"  {name}: coverage {covered:.3f}; misses below {np.mean(high < t):.3f}, above {np.mean(low > t):.3f}")
    print(f"    estimate's bias {np.mean(e - t):+.2e}{unit}, spread {np.std(e, ddof=1):.2e}; "
          f"interval's half-width / 1.96 {np.mean(high - low) / 2 / 1.96:.2e}, centre - estimate {np.mean((high + low) / 2 - e):+.2e}")
    return covered


print(f"coverage over {len(usable)} of {count} realisations with two peaks (peaks: {dict(sorted(peak_counts.items()))}), "
      f"SNR {snr:g}, width {width:g} decades, seed {seed}, {n} noise realisations each:")
cf = summary("short peak fraction", synthetic.FRACTION, [r["peaks"][0]["fraction"] for r in usable],
             [r["peaks"][0]["fraction_interval"] for r in usable], False)
cm = summary("log-mean", synthetic.LOG_MEAN, [r["log_mean"] for r in usable], [r["log_mean_interval"] for r in usable], True)
print("  (aim 0.93 to 0.97)")
print(f"BENCH\trelaxdist\t95 % interval coverage, fraction, SNR {snr:g}\t{cf:.3f}\t0.95\tcoverage\t{cf / 0.95:.3f}\tthe nominal 95 %")
print(f"BENCH\trelaxdist\t95 % interval coverage, log-mean, SNR {snr:g}\t{cm:.3f}\t0.95\tcoverage\t{cm / 0.95:.3f}\tthe nominal 95 %")
