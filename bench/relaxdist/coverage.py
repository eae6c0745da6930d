"""How often relaxdist's 95 % intervals of the short peak's fraction and of the log-mean cover the
truth, over independent noise realisations of the bimodal sample (one batch run of relaxdist over
all of them). Usage: coverage.py RELAXDIST [REALISATIONS] [SNR] [N]"""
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

rng = np.random.default_rng(20261213)
signal = synthetic.bimodal_signal()
with tempfile.TemporaryDirectory() as work:
    files = []
    for k in range(count):
        path = os.path.join(work, f"decay{k:04d}.txt")
        synthetic.write_decay(path, synthetic.ECHOES, synthetic.noisy(signal, snr, rng))
        files.append(path)
    out = subprocess.run([relaxdist, *files, "--uncertainty", str(n), "--json"], check=True, capture_output=True, text=True)
results = json.loads(out.stdout)

covered_fraction = covered_mean = usable = 0
for r in results:
    if len(r["peaks"]) != 2:
        continue
    usable += 1
    f = r["peaks"][0]["fraction_interval"]
    m = r["log_mean_interval"]
    covered_fraction += f["low"] <= synthetic.FRACTION <= f["high"]
    covered_mean += m["low"] <= synthetic.LOG_MEAN <= m["high"]
print(f"coverage over {usable} of {count} realisations at SNR {snr:g}, {n} noise realisations each:")
print(f"  short peak fraction {covered_fraction / usable:.3f}, log-mean {covered_mean / usable:.3f} (aim 0.93 to 0.97)")
print(f"BENCH\trelaxdist\t95 % interval coverage, fraction, SNR {snr:g}\t{covered_fraction / usable:.3f}\t0.95\tcoverage\t{covered_fraction / usable / 0.95:.3f}\tthe nominal 95 %")
print(f"BENCH\trelaxdist\t95 % interval coverage, log-mean, SNR {snr:g}\t{covered_mean / usable:.3f}\t0.95\tcoverage\t{covered_mean / usable / 0.95:.3f}\tthe nominal 95 %")
