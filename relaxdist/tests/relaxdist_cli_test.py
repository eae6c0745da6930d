"""relaxdist as a user runs it: a batch with a bad file, the JSON report's names, the files --out
and --svg write, and a D-T2 map, each against closed forms. Usage: relaxdist_cli_test.py RELAXDIST"""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import numpy as np

relaxdist = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*args):
    return subprocess.run([relaxdist, *args], capture_output=True, text=True)


work = tempfile.mkdtemp(prefix="relaxdist-cli-")
t = np.arange(1, 2049) * 0.5e-3
rng = np.random.default_rng(3)


def decay_file(name, components, sigma=1e-3):
    y = sum(a * np.exp(-t / t2) for a, t2 in components) + rng.normal(0, sigma, t.size)
    path = os.path.join(work, name)
    np.savetxt(path, np.column_stack([t, y]))
    return path


# A batch: the bad file is named on standard error and skipped, the others reported, status 1.
good1 = decay_file("good1.txt", [(0.25, 0.005), (0.75, 0.1)])
good2 = decay_file("good2.txt", [(1.0, 0.05)])
bad = os.path.join(work, "bad.txt")
with open(bad, "w") as f:
    f.write("0.001 1\n0.002 abc\n")
r = run(good1, bad, good2, "--cutoff", "0.033", "--json")
check(r.returncode == 1, f"a batch with a bad file ends with status 1, not {r.returncode}")
check(f"{bad}: Invalid input" in r.stderr and "1 of 3 files failed" in r.stderr, f"the bad file is named: {r.stderr!r}")
reports = json.loads(r.stdout)
check([x["file"] for x in reports] == [good1, bad, good2], "the reports follow the command line's order")
check(reports[1].get("error") == "Invalid input", "the bad file's report holds its error")
first = reports[0]
for name in ("alpha", "alpha_rule", "sigma", "residual_rms", "total", "log_mean", "peaks", "cutoffs"):
    check(name in first, f"the JSON report has {name}")
check(first["alpha_rule"] == "gcv", "GCV is the default rule")
# Components far shorter than the first echo are barely seen, so the noise of the first points may
# add a little there: the total and the bound fraction within a few hundredths.
check(abs(first["total"] - 1.0) < 0.03, f"total {first['total']} is the signal at time zero, 1")
check(abs(first["cutoffs"][0]["below"] - 0.25) < 0.02, f"the bound fraction below 33 ms is 0.25: {first['cutoffs']}")
check(abs(np.log10(first["peaks"][-1]["position"] / 0.1)) < 0.01, f"peaks: {first['peaks']}")
single = reports[2]
check(len(single["peaks"]) == 1 and abs(single["peaks"][0]["position"] / 0.05 - 1) < 0.01, "one line at 50 ms")

# --out writes the distribution whose sum is the total; --svg a drawing that parses as XML.
out = os.path.join(work, "dist.txt")
svg = os.path.join(work, "plot.svg")
r = run(good1, "--out", out, "--svg", svg, "--cutoff", "0.033", "--uncertainty", "20", "--json")
check(r.returncode == 0, f"a single file runs: {r.stderr}")
total = json.loads(r.stdout)["total"]
dist = np.loadtxt(out)
check(dist.shape == (100, 4), f"100 bins of value, amplitude, band low and high: {dist.shape}")
check(abs(dist[:, 1].sum() / total - 1.0) < 1e-6 and np.all(dist[:, 2] <= dist[:, 3]), "the distribution's sum is the total")
check(ElementTree.parse(svg).getroot().tag.endswith("svg"), "the picture is SVG")
r = run(good1, "--cutoff", "0.033", "--uncertainty", "20")
check("95 %" in r.stdout, "the text report gives the intervals")

# An output never takes a data file's place.
r = run(good1, "--out", good1)
check(r.returncode == 2 and "is the data file" in r.stderr, f"--out onto the data is refused: {r.stderr!r}")
check(np.loadtxt(good1).shape == (2048, 2), "the data file is left as it was")
r = run(good1, good2, "--out", out)
check(r.returncode == 2, "--out with several data files is a usage error")
r = run(good1, "--alpha", "sometimes")
check(r.returncode == 2 and "--alpha takes a number" in r.stderr, f"a bad option value: {r.stderr!r}")
r = run(good1, "--kernel", "t1ir-t2", "--smooth")
check(r.returncode == 2 and "--smooth is for the one-dimensional kernels" in r.stderr, f"--smooth on a map: {r.stderr!r}")

# A D-T2 map: D 2e-9 m^2/s with T2 0.1 s (0.7) and D 1e-10 with T2 0.01 s (0.3).
b = np.linspace(0, 4e9, 16)
tm = np.arange(1, 513) * 1e-3
signal = 0.7 * np.outer(np.exp(-b * 2e-9), np.exp(-tm / 0.1)) + 0.3 * np.outer(np.exp(-b * 1e-10), np.exp(-tm / 0.01))
signal += rng.normal(0, 1e-4, signal.shape)
map_path = os.path.join(work, "map.txt")
with open(map_path, "w") as f:
    f.write(" ".join(f"{x:.6g}" for x in tm) + "\n")
    for i, bi in enumerate(b):
        f.write(f"{bi:.6g} " + " ".join(f"{x:.9g}" for x in signal[i]) + "\n")
map_out = os.path.join(work, "map_dist.txt")
r = run(map_path, "--kernel", "d-t2", "--grid", "1e-11", "1e-8", "30", "--grid", "1e-3", "1", "30", "--json", "--out", map_out)
check(r.returncode == 0, f"the map runs: {r.stderr}")
report = json.loads(r.stdout)
peaks = sorted(report["peaks"], key=lambda p: p["position"][1])
check(len(peaks) == 2, f"two components: {peaks}")
if len(peaks) == 2:
    for peak, (d, t2, fraction) in zip(peaks, [(1e-10, 0.01, 0.3), (2e-9, 0.1, 0.7)]):
        check(abs(np.log10(peak["position"][0] / d)) < 0.05 and abs(np.log10(peak["position"][1] / t2)) < 0.02,
              f"peak at {peak['position']}, truth {(d, t2)}")
        check(abs(peak["fraction"] - fraction) < 0.01, f"fraction {peak['fraction']}, truth {fraction}")
matrix = np.loadtxt(map_out, skiprows=1)
check(matrix.shape == (30, 31), f"the map file: a row per D, its value first: {matrix.shape}")

subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
