"""relaxdist's accuracy on the data of compare_textbook.py (the same generator, seed and order),
without the textbook's fits, which take an hour or more on a loaded machine: the mean errors of the
short peak's fraction and of both positions at signal-to-noise 100 and 1,000, and the amplitude
beyond the peaks of magnitude data, for one binary or two side by side (a change against the
binary before it, in one run). Usage: accuracy_alone.py RELAXDIST [OTHER_RELAXDIST] [COUNT]"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

import synthetic

binaries = [a for a in sys.argv[1:] if not a.isdigit()]
count = int(next((a for a in sys.argv[1:] if a.isdigit()), "50"))
CUT = np.sqrt(synthetic.SHORT * synthetic.LONG)


def run(binary, files, *options):
    out = subprocess.run([binary, *files, "--json", "--cutoff", f"{CUT:.6g}", *options], check=True, capture_output=True, text=True)
    result = json.loads(out.stdout)
    return result if isinstance(result, list) else [result]


def errors(report):
    sides = [[p for p in report["peaks"] if p["position"] < CUT], [p for p in report["peaks"] if p["position"] >= CUT]]
    positions = []
    for side in sides:
        weight = sum(p["fraction"] for p in side)
        positions.append(10 ** (sum(p["fraction"] * np.log10(p["position"]) for p in side) / weight) if weight else np.nan)
    return (abs(report["cutoffs"][0]["below"] - synthetic.FRACTION), abs(positions[0] / synthetic.SHORT - 1),
            abs(positions[1] / synthetic.LONG - 1))


signal = synthetic.bimodal_signal()
rng = np.random.default_rng(2026)  # as compare_textbook.py draws them
with tempfile.TemporaryDirectory() as work:
    for snr in (100.0, 1000.0):
        files = []
        for k in range(count):
            path = os.path.join(work, f"snr{snr:g}_{k}.txt")
            synthetic.write_decay(path, synthetic.ECHOES, synthetic.noisy(signal, snr, rng))
            files.append(path)
        for binary in binaries:
            e = np.array([errors(r) for r in run(binary, files)])
            first = f" (first 10: {e[:10, 0].mean():.5f}, {100 * e[:10, 1].mean():.2f} %, {100 * e[:10, 2].mean():.3f} %)" if count > 10 else ""
            print(f"SNR {snr:g}, {count} decays, {binary}: mean error of the fraction {e[:, 0].mean():.5f}, "
                  f"short peak {100 * e[:, 1].mean():.2f} %, long peak {100 * e[:, 2].mean():.3f} %{first}")
    magnitude = []
    for k in range(count):
        noise = rng.normal(0, 1 / 100.0, (2, signal.size))
        path = os.path.join(work, f"magnitude_{k}.txt")
        synthetic.write_decay(path, synthetic.ECHOES, np.hypot(signal + noise[0], noise[1]))
        magnitude.append(path)
    for binary in binaries:
        plain = np.mean([r["cutoffs"][1]["above"] for r in run(binary, magnitude, "--cutoff", "0.5")])
        offset = np.mean([r["cutoffs"][1]["above"] for r in run(binary, magnitude, "--cutoff", "0.5", "--offset")])
        print(f"magnitude data, {binary}: amplitude above 0.5 s {100 * plain:.3f} %, with --offset {100 * offset:.3f} %")
