"""relaxdist's batch of decays against another build of relaxdist (the baseline), in rounds: the
benchmark's 100 decays of the bimodal sample (the same files as compare_textbook.py writes: seed
2026, 50 at signal-to-noise 100, then 50 at 1,000), each named many times on one command line, with
--json, as compare_textbook.py's batch runs them. The two builds take turns, the order rotating
every round; each run's wall time, its processor time (user + system, of the process and its
threads) and the load average before it are printed, then the medians with their quartiles and one
BENCH line per measurement (bench/README.md). Usage:
batch_rounds.py RELAXDIST BASELINE_RELAXDIST [ROUNDS [BATCH]] (default 5 rounds of 10,000 decays)."""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import synthetic

programs = {"relaxdist": sys.argv[1], "baseline": sys.argv[2]}
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
batch_size = int(sys.argv[4]) if len(sys.argv) > 4 else 10000

work = tempfile.mkdtemp(prefix="relaxdist-batch-")
signal = synthetic.bimodal_signal()
rng = np.random.default_rng(2026)
files = []
for snr in (100.0, 1000.0):
    for k in range(50):
        path = os.path.join(work, f"snr{snr:g}_{k}.txt")
        synthetic.write_decay(path, synthetic.ECHOES, synthetic.noisy(signal, snr, rng))
        files.append(path)
batch = sorted(files) * (batch_size // len(files) + 1)
batch = batch[:batch_size]


def run(program):
    """Wall time and processor time (s) of one batch run."""
    started = time.perf_counter()
    child = subprocess.Popen([program, *batch, "--json"], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed")
    return wall, usage.ru_utime + usage.ru_stime


names = list(programs)
measured = {name: [] for name in names}  # (wall, cpu, load) per round
for r in range(rounds):
    for k in range(len(names)):
        name = names[(k + r) % len(names)]
        load = os.getloadavg()[0]
        wall, cpu = run(programs[name])
        measured[name].append((wall, cpu, load))
        print(f"round {r + 1}, {name}: {wall:.2f} s, processor {cpu:.2f} s ({cpu / len(batch) * 1e3:.3f} ms a decay), "
              f"load average {load:.1f}")


def quartiles(values):
    return np.percentile(values, [25, 50, 75])


bench_lines = []
loads = [m[2] for name in names for m in measured[name]]
for k, what in ((0, "wall"), (1, "processor")):
    ours = [m[k] for m in measured["relaxdist"]]
    theirs = [m[k] for m in measured["baseline"]]
    ratios = [a / b for a, b in zip(ours, theirs)]
    q_ours, q_theirs, q_ratio = quartiles(ours), quartiles(theirs), quartiles(ratios)
    unit = "s" if k == 0 else "ms a decay"
    scale = 1.0 if k == 0 else 1e3 / len(batch)
    print(f"{what}: relaxdist {q_ours[1] * scale:.4g} {unit} (IQR {q_ours[0] * scale:.4g} to {q_ours[2] * scale:.4g}), "
          f"baseline {q_theirs[1] * scale:.4g} (IQR {q_theirs[0] * scale:.4g} to {q_theirs[2] * scale:.4g}), "
          f"ratio {q_ratio[1]:.3g} (IQR {q_ratio[0]:.3g} to {q_ratio[2]:.3g}), {rounds} rounds, load average {min(loads):.1f} to {max(loads):.1f}")
    bench_lines.append(f"BENCH\trelaxdist\tbatch of {len(batch)} decays, {what} time, median ratio of {rounds} rounds\t"
                       f"{q_ours[1] * scale:.4g}\t{q_theirs[1] * scale:.4g}\t{unit}\t{q_ratio[1]:.3g}\t"
                       f"the baseline build; ratio IQR {q_ratio[0]:.3g} to {q_ratio[2]:.3g}, load average {min(loads):.1f} to {max(loads):.1f}")

subprocess.run(["rm", "-rf", work])
print("\n".join(bench_lines))
