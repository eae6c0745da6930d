"""Whole experiments: a sequence program compiles its sample parameter file (with changes), seqsim
runs the .bin on a sample, and the data set is checked against closed forms of NMR; relaxation
times and diffusion coefficients are fitted by curvan where the experiment asks for a fit.

Timing comes from the parameter file, the filter file and the sequence library's layout as the
programs document them, or from seqdump's report of the gradient playbacks; never from seqsim.

usage: experiment_test.py BIN_DIR SHARE_DIR
"""
import json
import math
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BIN = SHARE = None
GAMMA = 42.577478e6  # Hz/T, 1H
TXE = 5.0  # us, the sample installation's transmitter-enable lead


def sample_text(components, **sample):
    """A sample file: [sample] keys, the probe of the sample installation (8.5 us at 800), 4e-5
    T/m per amplitude word, and components (name, m0, t1, t2, offset, diffusion)."""
    lines = ["[sample]", "name = test sample"]
    lines += ["%s = %r" % kv for kv in sample.items()]
    lines += ["[rf]", "p90_us = 8.5", "at_rfa = 800", "[gradients]", "x_t_per_m = 4e-5",
              "y_t_per_m = 4e-5", "z_t_per_m = 4e-5"]
    for name, m0, t1, t2, offset, d in components:
        lines += ["[component %s]" % name, "m0 = %r" % m0, "t1_s = %r" % t1, "t2_s = %r" % t2,
                  "offset_hz = %r" % offset, "diffusion_m2_per_s = %r" % d]
    return "\n".join(lines) + "\n"


class Experiment(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="seqsim-experiment-")
        cls.root = os.path.join(cls.work, "root")
        shutil.copytree(os.path.join(SHARE, "tessora"), cls.root)
        os.environ["TESSORA_ROOT"] = cls.root
        cls.count = 0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    # ---- running the pieces ----------------------------------------------------------------

    def compile(self, program, **changes):
        params = {}
        order = []
        with open(os.path.join(SHARE, "examples", program + ".par")) as f:
            for line in f:
                words = line.split()
                if len(words) >= 2:
                    params[words[0]] = words[1]
                    order.append(words[0])
        for k, v in changes.items():
            if k not in params:
                order.append(k)
            params[k] = str(v)
        Experiment.count += 1
        stem = os.path.join(self.work, "%s%d" % (program, Experiment.count))
        with open(stem + ".par", "w") as f:
            f.writelines("%s %s\n" % (k, params[k]) for k in order)
        r = subprocess.run([os.path.join(BIN, program), stem + ".par"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return stem + ".bin", {k: params[k] for k in order}

    def simulate(self, binary, sample, *args, expect=0):
        path = os.path.join(self.work, "sample%d.ini" % Experiment.count)
        with open(path, "w") as f:
            f.write(sample)
        r = subprocess.run([os.path.join(BIN, "seqsim"), binary, path, "--json"] + list(args),
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, expect, r.stdout + r.stderr)
        if expect != 0:
            return r
        return json.loads(r.stdout), self.data_set()

    def data_set(self):
        points = []
        with open(os.path.join(os.environ["TESSORA_ROOT"], "!!data", "current.dat")) as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    re, im = line.split()
                    points.append(complex(float(re), float(im)))
        return points

    def curvan(self, xy, *options):
        path = os.path.join(self.work, "fit%d.txt" % Experiment.count)
        with open(path, "w") as f:
            f.writelines("%.17g %.17g\n" % p for p in xy)
        r = subprocess.run([os.path.join(BIN, "curvan"), path] + list(options), capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        values = [float(v) for v in r.stdout.split()]
        return values[0], list(zip(values[1::2], values[2::2]))  # constant, (amplitude, rate) pairs

    def filter_file(self, name):
        values = {}
        with open(os.path.join(self.root, "filters", name)) as f:
            for line in f:
                words = line.split()
                if len(words) == 2 and not words[0].startswith(";"):
                    values[words[0]] = float(words[1])
        dwell = 1e6 / values["SW"]
        return {"dwell": dwell, "lead": values["Overhead"] + values["DropPoints"] * dwell,
                "group_delay": values["GroupDelay"]}

    def gradient_playbacks(self, binary):
        r = subprocess.run([os.path.join(BIN, "seqdump"), binary, "--json"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        scan = json.loads(r.stdout)["scan"]
        return scan, [(g["playback_start_us"], g["playback_start_us"] + g["playback_us"]) for g in scan["gradient_pulses"]]

    # ---- fid ---------------------------------------------------------------------------------

    def test_fid_first_point_is_ns_m0_sin_flip(self):
        # T1 = T2 = 50 ms: each scan starts from equilibrium (RD 2 s). The flip angle is linear in
        # the pulse's length (in whole ticks of 10 ns) and in the amplitude word (truncated). The
        # first point's signal time lies P90/2 + DEAD + lead - group delay after the pulse's centre.
        f = self.filter_file("100kHz")
        for p90, rfa in ((8.5, 266.67), (8.5, 800), (14.1667, 800), (17, 800), (25.5, 800), (11, 733.3)):
            with self.subTest(p90=p90, rfa=rfa):
                binary, _ = self.compile("fid", P90=p90, RFA=rfa)
                flip = math.radians(90 * (round(p90 * 100) / 850) * (int(rfa) / 800))
                summary, data = self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, 0, 0)]))
                t0 = (round(p90 * 100) / 200 + 15 + f["lead"] - f["group_delay"]) * 1e-6
                expected = 16 * math.sin(flip) * math.exp(-t0 / 0.05)
                self.assertAlmostEqual(data[0].real, expected, delta=1e-9 * 16)
                self.assertAlmostEqual(data[0].imag, 0.0, delta=1e-9 * 16)
                self.assertEqual((summary["scans"], summary["dummy_scans"], summary["points"]), (16, 4, 1024))

    def test_fid_turns_at_the_offset_and_decays_with_t2_and_the_line(self):
        f = self.filter_file("100kHz")
        dwell = f["dwell"] * 1e-6
        for offset, width in ((300.0, 40.0), (-1250.0, 0.0)):
            with self.subTest(offset=offset, width=width):
                binary, _ = self.compile("fid")
                _, data = self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, offset, 0)], line_width_hz=width))
                step = complex(math.cos(2 * math.pi * offset * dwell), math.sin(2 * math.pi * offset * dwell))
                step *= math.exp(-dwell / 0.05 - math.pi * width * dwell)
                for j in range(0, 200):
                    self.assertLess(abs(data[j + 1] / data[j] - step), 1e-9, j)

    def test_fid_phase_cycle_cancels_the_receiver_offset(self):
        # The offset c = 0.25 (1 + i) enters before the receiver phase of list "0213": what stays
        # after NS scans is c times the sum of exp(-i phase) over them.
        turn = {0: 1, 1: -1j, 2: -1, 3: 1j}
        cycle = [0, 2, 1, 3]
        c = 0.25 + 0.25j
        for ns in (1, 2, 3, 4, 8):
            with self.subTest(ns=ns):
                binary, _ = self.compile("fid", NS=ns, DS=0)
                _, plain = self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, 0, 0)]))
                _, offset = self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, 0, 0)], receiver_offset=0.25))
                expected = c * sum(turn[cycle[s % 4]] for s in range(ns))
                for j in (0, 100, 1023):
                    self.assertLess(abs(offset[j] - plain[j] - expected), 1e-12)

    def test_dummy_scans_bring_the_steady_state(self):
        # 90-degree pulses every TR with T1 = 0.5 s and a short T2: the first scan sees M0, every
        # later one M0 (1 - exp(-TR/T1)); dummy scans run, unstored, before the stored one.
        sample = sample_text([("a", 1.0, 0.5, 0.01, 0, 0)])
        first = None
        for ds in (0, 1, 3):
            with self.subTest(ds=ds):
                binary, _ = self.compile("fid", NS=1, DS=ds, RD=100)
                summary, data = self.simulate(binary, sample)
                self.assertEqual(summary["passes"], ds + 1)
                if ds == 0:
                    first = data[0]
                    continue
                tr = summary["scan_us"] * 1e-6
                # Each scan takes the next step of "0213" on transmitter and receiver alike.
                self.assertAlmostEqual(abs(data[0]) / abs(first), 1 - math.exp(-tr / 0.5), delta=1e-9)

    def test_a_wrongly_set_frequency_shows_as_an_offset(self):
        # SF 20 MHz against a resonance at 20.0005 MHz: the FID turns at the difference between the
        # resonance and the transmitter's frequency as its tuning word gives it.
        word = math.trunc(20.0 * 1e6 / 400e6 * 4294967295.0)
        offset = 20.0005e6 - word * 400e6 / 4294967295.0
        dwell = self.filter_file("100kHz")["dwell"] * 1e-6
        binary, _ = self.compile("fid")
        summary, data = self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, 0, 0)], larmor_mhz=20.0005))
        self.assertAlmostEqual(summary["resonance_offset_hz"], offset, delta=1e-6)
        for j in range(100):
            turn = math.atan2((data[j + 1] / data[j]).imag, (data[j + 1] / data[j]).real)
            self.assertAlmostEqual(turn, 2 * math.pi * offset * dwell, delta=1e-9)

    def test_the_older_board_with_its_40_ticks_per_microsecond(self):
        # Hardware type 2: a 40 MHz event clock, the filter's overhead x 2.5 in the lead time.
        root = os.path.join(self.work, "type2")
        shutil.copytree(self.root, root)
        with open(os.path.join(root, "system", "system.cfg")) as f:
            cfg = f.read().replace("Type=4", "Type=2")
        with open(os.path.join(root, "system", "system.cfg"), "w") as f:
            f.write(cfg)
        os.environ["TESSORA_ROOT"] = root
        try:
            binary, _ = self.compile("fid")
            summary, data = self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, 0, 0)]))
        finally:
            os.environ["TESSORA_ROOT"] = self.root
        f = self.filter_file("100kHz")
        lead = 2.5 * (f["lead"] - 8 * f["dwell"]) + 8 * f["dwell"]
        t0 = (8.5 / 2 + 15 + lead - f["group_delay"]) * 1e-6
        self.assertEqual(summary["filter"], "100kHz")
        self.assertAlmostEqual(data[0].real, 16 * math.exp(-t0 / 0.05), delta=1e-9 * 16)

    # ---- echoes ------------------------------------------------------------------------------

    def test_spin_echo_top_and_shape(self):
        # |point j| = NS M0 exp(-t/T2) exp(-pi w |t - 2 TAU|), t its signal time from the 90 pulse's
        # centre: 2 TAU - AQ/2 + lead + j dwell - group delay.
        f = self.filter_file("100kHz")
        width, tau = 300.0, 2000.0
        binary, par = self.compile("spinecho", TAU=tau)
        summary, data = self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, 0, 0)], line_width_hz=width))
        si = int(par["SI"])
        for j in range(si):
            t = (2 * tau - si * f["dwell"] / 2 + f["lead"] + j * f["dwell"] - f["group_delay"]) * 1e-6
            expected = 16 * math.exp(-t / 0.05) * math.exp(-math.pi * width * abs(t - 2 * tau * 1e-6))
            self.assertAlmostEqual(abs(data[j]), expected, delta=1e-9 * 16, msg=j)
        top = summary["windows"][0]["top_from_start_points"]
        self.assertAlmostEqual(top, (si * f["dwell"] / 2 - f["lead"] + f["group_delay"]) / f["dwell"], places=6)

    def test_cpmg_t2_from_curvan(self):
        # One component at a signal-to-noise ratio of 1000 (16 scans of 1 with noise 0.004 per
        # scan: 16 / (4 x 0.004)): T2 within 0.5 %.
        binary, _ = self.compile("cpmg")
        summary, _ = self.simulate(binary, sample_text([("a", 1.0, 0.1, 0.05, 0, 2.3e-9)], noise=0.004,
                                                        line_width_hz=200), "--echoes",
                                   os.path.join(self.work, "echoes.txt"))
        with open(os.path.join(self.work, "echoes.txt")) as f:
            echoes = [tuple(map(float, line.split())) for line in f]
        self.assertEqual(len(echoes), 200)
        self.assertAlmostEqual(echoes[0][0], 500e-6, delta=1.01e-6)
        _, fitted = self.curvan(echoes, "/e", "1")
        self.assertLess(abs(1 / fitted[0][1] / 0.05 - 1), 0.005)

    def test_cpmg_two_components_from_curvan(self):
        # The shipped two-component sample and cpmg.par, as the demo runs them: both T2 within 2 %.
        binary, _ = self.compile("cpmg")
        out = os.path.join(self.work, "echoes2.txt")
        r = subprocess.run([os.path.join(BIN, "seqsim"), binary, "two_component", "--echoes", out],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out) as f:
            echoes = [tuple(map(float, line.split())) for line in f]
        _, fitted = self.curvan(echoes, "/e", "2")
        t2 = sorted(1 / rate for _, rate in fitted)
        self.assertLess(abs(t2[0] / 0.02 - 1), 0.02)
        self.assertLess(abs(t2[1] / 0.3 - 1), 0.02)

    def test_echo_list_of_phased_real_parts_is_not_biased_by_the_noise(self):
        # T2 of 5 ms against 200 echoes 0.5 ms apart: the last 100 hold no signal (below 1e-8), only
        # noise of deviation sqrt(16) x 0.05 = 0.2 per part. Their magnitudes average
        # 0.2 sqrt(pi/2) = 0.25; their phased real parts 0, within 4 standard errors (0.08).
        binary, _ = self.compile("cpmg")
        sample = sample_text([("a", 1.0, 0.01, 0.005, 0, 2.3e-9)], noise=0.05, line_width_hz=200)
        lists = {}
        for name, args in (("magnitude", ()), ("real", ("--echoes-real",))):
            path = os.path.join(self.work, "echoes-%s.txt" % name)
            self.simulate(binary, sample, "--echoes", path, *args)
            with open(path) as f:
                lists[name] = [tuple(map(float, line.split())) for line in f]
        magnitude, real = lists["magnitude"], lists["real"]
        self.assertEqual([t for t, _ in magnitude], [t for t, _ in real])
        late_magnitude = sum(y for _, y in magnitude[100:]) / 100
        late_real = sum(y for _, y in real[100:]) / 100
        self.assertAlmostEqual(late_magnitude, 0.2 * math.sqrt(math.pi / 2), delta=0.03)
        self.assertLess(abs(late_real), 0.08)
        # Where the signal stands far above the noise, the real part is the magnitude.
        for (_, m), (_, r) in zip(magnitude[:5], real[:5]):
            self.assertAlmostEqual(r / m, 1.0, delta=0.01)
        # The flag belongs to the echo list.
        r = self.simulate(binary, sample, "--echoes-real", expect=2)
        self.assertIn("--echoes-real needs --echoes FILE", r.stderr)

    def test_shipped_samples_with_distributions(self):
        # The rock core's bimodal T2 distribution: its CPMG echoes against the integral over both
        # peaks, taken here on a fine grid of log T2, at the time of each listed point (16 scans;
        # the noise of the shipped file is left out, and exact pulses on no line). The polymer
        # solution reads without a word.
        binary, _ = self.compile("cpmg")
        with open(os.path.join(self.root, "samples", "rock_core.ini")) as f:
            text = f.read().replace("noise = 0.002", "noise = 0").replace("line_width_hz = 200",
                                                                        "line_width_hz = 0")
        path = os.path.join(self.work, "echoes-rock.txt")
        summary, _ = self.simulate(binary, text, "--echoes", path)
        self.assertEqual(summary["warnings"], [])
        with open(path) as f:
            echoes = [tuple(map(float, line.split())) for line in f]

        def integral(t, median, spread):
            n, total = 4000, 0.0
            for i in range(n + 1):
                z = -10 + 20 * i / n
                w = (0.5 if i in (0, n) else 1.0) * 20 / n * math.exp(-z * z / 2) / math.sqrt(2 * math.pi)
                total += w * math.exp(-t / (median * 10 ** (spread * z)))
            return total

        for n in range(0, len(echoes), 9):
            t = echoes[n][0]
            expected = 16 * (0.333333 * integral(t, 0.003, 0.1) + 0.666667 * integral(t, 0.1, 0.3))
            self.assertAlmostEqual(echoes[n][1] / expected, 1.0, delta=1e-6, msg=n)
        r = subprocess.run([os.path.join(BIN, "seqsim"), binary, "polymer_solution"], capture_output=True,
                           text=True)
        self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_invrec_t1_from_curvan(self):
        # The first point's real part over D1: NS M0 (1 - 2 exp(-t/T1)), t = D1 + 1.5 P90 between
        # the pulses' centres; curvan's recovery fit (two exponentials, annealing) gives T1.
        series = []
        for d1 in (5e3, 2e4, 5e4, 1e5, 2e5, 3e5, 4.5e5, 7e5, 1e6):
            binary, _ = self.compile("invrec", D1=d1)
            _, data = self.simulate(binary, sample_text([("a", 1.0, 0.12, 0.1, 0, 0)]))
            series.append(((d1 + 1.5 * 8.5) * 1e-6, data[0].real))
        self.assertLess(series[0][1], 0)
        _, fitted = self.curvan(series, "/e", "2", "/a", "sa")
        amplitude, rate = min(fitted)  # the exponential of -2 M0
        self.assertLess(abs(1 / rate / 0.12 - 1), 0.01)

    # ---- diffusion ---------------------------------------------------------------------------

    def fit_d(self, points):
        """D from ln(A_0 / A_i) = D (b_i - b_0), least squares through the first point."""
        (b0, a0) = points[0]
        num = sum((b - b0) * math.log(a0 / a) for b, a in points[1:])
        den = sum((b - b0) ** 2 for b, _ in points[1:])
        return num / den

    @staticmethod
    def trapezoid_b(g_t_per_m, ramp, delta, big_delta):
        """Price's b for two trapezoids of rise `ramp`, `delta` from the start of the rise to the
        start of the fall, leading edges `big_delta` apart (seconds, s/m^2)."""
        k = 2 * math.pi * GAMMA * g_t_per_m
        return k * k * (delta * delta * (big_delta - delta / 3) + ramp ** 3 / 30 - delta * ramp * ramp / 6)

    def echo_magnitude(self, summary, data, width):
        """The magnitude at the echo top: at the point nearest to it, corrected for the line's
        fall over the part of a dwell between them."""
        w = summary["windows"][0]
        offset_s = (w["echo_point"] - w["top_from_start_points"]) * summary["dwell_us"] * 1e-6
        return abs(data[w["echo_point"]]) * math.exp(math.pi * width * abs(offset_s))

    def test_pgse_stejskal_tanner(self):
        d, width = 2.3e-9, 100.0
        sample = sample_text([("a", 1.0, 0.05, 0.05, 0, d)], line_width_hz=width, x_length_m=1.0)
        points = []
        for g in (0, 2000, 4000, 6000, 8000, 10000, 12000):
            binary, par = self.compile("pgse", G1=g, G2=g)
            summary, data = self.simulate(binary, sample)
            _, playbacks = self.gradient_playbacks(binary)
            (u1, u1e), (d1, d1e), (u2, _), _ = playbacks
            ramp = (u1e - u1) * 1e-6
            b = self.trapezoid_b(4e-5 * g, ramp, (d1 - u1) * 1e-6, (u2 - u1) * 1e-6)
            points.append((b, self.echo_magnitude(summary, data, width)))
        self.assertLess(abs(self.fit_d(points) / d - 1), 0.02)
        # Without gradients the echo is NS M0 exp(-2 D4 / T2).
        self.assertAlmostEqual(points[0][1] / (16 * math.exp(-2 * 10000e-6 / 0.05)), 1.0, delta=1e-6)

    def test_pgste_stimulated_echo_is_half_the_spin_echo(self):
        # Half the spin echo of the transverse times 2 D2, with T1 over the storage D4 + P90 and
        # diffusion over the whole gradient pair. A line of 300 Hz and a long sample along X leave
        # no other coherence in the window.
        d, t1, t2, width = 1.0e-9, 0.3, 0.05, 300.0
        sample = sample_text([("a", 1.0, t1, t2, 0, d)], line_width_hz=width, x_length_m=1.0)
        points = []
        for g in (2000, 4000, 6000, 8000, 10000):
            binary, par = self.compile("pgste", G1=g, G2=g, GSH1="ramp_up", GSH2="ramp_down")
            summary, data = self.simulate(binary, sample)
            _, playbacks = self.gradient_playbacks(binary)
            (u1, u1e), (d1, _), (u2, _), _ = playbacks[-4:]  # the measured cycle, after the pre-cycles
            b = self.trapezoid_b(4e-5 * g, (u1e - u1) * 1e-6, (d1 - u1) * 1e-6, (u2 - u1) * 1e-6)
            points.append((b, self.echo_magnitude(summary, data, width)))
        self.assertLess(abs(self.fit_d(points) / d - 1), 0.02)
        d2, d4 = float(par["D2"]) * 1e-6, (float(par["D4"]) + 8.5) * 1e-6
        expected = 16 * 0.5 * math.exp(-2 * d2 / t2) * math.exp(-d4 / t1) * math.exp(-points[0][0] * d)
        self.assertAlmostEqual(points[0][1] / expected, 1.0, delta=1e-4)

    def test_pgste_diffusion_that_wipes_out_every_coherence(self):
        # Diffusion at the top of its range, or a gradient 2500 times the sample installation's:
        # exp(-b D) of the stimulated echo is far below the smallest double, and every other
        # coherence in the window carries a gradient moment that diffusion wipes out as well. The
        # data set is 0 where the closed form is, never infinity times 0.
        t1, t2 = 0.15, 0.12
        binary, par = self.compile("pgste", GSH1="ramp_up", GSH2="ramp_down")
        _, playbacks = self.gradient_playbacks(binary)
        (u1, u1e), (d1, _), (u2, _), _ = playbacks[-4:]
        d2, d4 = float(par["D2"]) * 1e-6, (float(par["D4"]) + 8.5) * 1e-6
        for d, g_t_per_m in ((1e-2, 4e-5), (1e-9, 0.1)):
            with self.subTest(d=d, g=g_t_per_m):
                sample = sample_text([("water", 1.0, t1, t2, 0, d)], line_width_hz=200.0, x_length_m=0.004,
                                     y_length_m=0.004).replace("x_t_per_m = 4e-5", "x_t_per_m = %r" % g_t_per_m)
                echoes = os.path.join(self.work, "echoes%d.txt" % Experiment.count)
                summary, data = self.simulate(binary, sample, "--echoes", echoes)
                b = self.trapezoid_b(g_t_per_m * float(par["G1"]), (u1e - u1) * 1e-6, (d1 - u1) * 1e-6,
                                     (u2 - u1) * 1e-6)
                expected = 16 * 0.5 * math.exp(-2 * d2 / t2) * math.exp(-d4 / t1) * math.exp(-b * d)
                self.assertEqual(expected, 0.0)
                self.assertEqual(len(data), 256)
                for z in data:
                    self.assertTrue(math.isfinite(z.real) and math.isfinite(z.imag), z)
                    self.assertLess(abs(z), 1e-12)
                with open(echoes) as f:
                    (time, magnitude), = [tuple(map(float, line.split())) for line in f]
                self.assertTrue(math.isfinite(time))
                self.assertAlmostEqual(magnitude, expected, delta=1e-12)

    def test_bpgste_stimulated_echo_and_d(self):
        # Bipolar pairs: each gradient period is +g, 180, -g (both lobes dephase alike). The
        # stimulated echo: half, T2 over the two periods (2 D2), T1 over D4; D from the
        # attenuation with b = (2 pi gamma)^2 integral of k^2, k following the waveform.
        d, t1, t2, width = 1.0e-9, 0.3, 0.05, 300.0
        sample = sample_text([("a", 1.0, t1, t2, 0, d)], line_width_hz=width, x_length_m=1.0)
        points = []
        for g in (2000, 4000, 6000, 8000):
            binary, par = self.compile("bpgste", G1=g, G2=-g, G3=g, G4=-g)
            summary, data = self.simulate(binary, sample)
            scan, playbacks = self.gradient_playbacks(binary)
            points.append((self.waveform_b(scan, 4e-5 * g), self.echo_magnitude(summary, data, width)))
        self.assertLess(abs(self.fit_d(points) / d - 1), 0.02)
        d2, d4 = float(par["D2"]) * 1e-6, float(par["D4"]) * 1e-6
        expected = 16 * 0.5 * math.exp(-2 * d2 / t2) * math.exp(-d4 / t1) * math.exp(-points[0][0] * d)
        self.assertAlmostEqual(points[0][1] / expected, 1.0, delta=1e-4)

    def waveform_b(self, scan, g_t_per_m):
        """b of the measured cycle of bpgste: the four last gradient pulses, ramps of 32 rows of
        the built-in ramp (sample i = trunc(i 32767 / 31)), the last row held to the next ramp.
        The stimulated echo's k: +, then turned at each 180 pulse and at the recall pulse, frozen
        in the storage between the second and third 90 pulse."""
        pulses = scan["gradient_pulses"][-8:]  # up, down of each of the four lobes
        ramp = [math.trunc(i * 32767 / 31) / 32767 for i in range(32)]
        pieces = []  # (start_us, end_us, gradient as a fraction of full amplitude, with its sign)
        for k in range(0, 8, 2):
            up, down = pulses[k], pulses[k + 1]
            sign = 1.0 if up["axes"][0]["amplitude"] > 0 else -1.0
            for table, p in ((ramp, up), (ramp[::-1], down)):
                row_us = p["ticks_per_row"] / 100.0
                for i, v in enumerate(table):
                    start = p["playback_start_us"] + i * row_us
                    pieces.append((start, start + row_us, sign * v))
            pieces.append((up["playback_start_us"] + up["playback_us"], down["playback_start_us"], sign * 1.0))
        pieces.sort()
        # The measured cycle's pulses: 90, 180, 90 (store), 90 (recall), 180. The recall turns the
        # stored moment into +k and -k; the echo is the branch that comes back to 0.
        p90a, p180a, store, recall, p180b = [p["centre_us"] for p in scan["rf_pulses"]][-5:]
        kscale = 2 * math.pi * GAMMA * g_t_per_m * 1e-6  # per us of full gradient
        for turns in ([p180a, recall, p180b], [p180a, p180b]):
            k, b, t = 0.0, 0.0, p90a
            for start, end, g in pieces:
                if start < p90a:
                    continue
                while turns and turns[0] <= start:
                    b += k * k * (turns[0] - t) * 1e-6
                    t = turns[0]
                    k = -k
                    turns = turns[1:]
                b += k * k * (start - t) * 1e-6  # no gradient since t; k frozen in the storage
                T = end - start
                dk = g * kscale * T
                b += (k * k * T + k * dk * T + dk * dk * T / 3) * 1e-6
                k += dk
                t = end
            if abs(k) < 1e-9 * kscale:
                return b
        self.fail("no branch of the gradient pathway refocuses")

    def test_stecpmg_reads_what_relaxation_restores_during_the_storage(self):
        # The second gradient follows the second 90 pulse, so nothing decodes what the first one
        # stored; with a line of 300 Hz and a long sample the train reads the magnetisation that
        # T1 restores between the second and third 90 pulses, M0 (1 - exp(-TS/T1)),
        # TS = D1 + 2 GRT + D5 + TXE + P90, and it decays with T2 from the third pulse.
        t1, t2, width = 0.1, 0.08, 300.0
        sample = sample_text([("a", 1.0, t1, t2, 0, 1e-9)], line_width_hz=width, x_length_m=1.0)
        results = []
        for g in (4000, 8000):
            binary, par = self.compile("stecpmg", G1=g, G2=g, GSH1="ramp_up", GSH2="ramp_down")
            summary, data = self.simulate(binary, sample)
            results.append((summary, data))
        p = {k: float(v) for k, v in par.items() if k not in ("Filter", "GSH1", "GSH2", "Trigger")}
        ts = (p["D1"] + 2 * p["GRT"] + p["D5"] + TXE + p["P90"]) * 1e-6
        summary, data = results[1]
        for n, w in enumerate(summary["windows"][:20]):
            tn = 2 * (n + 1) * p["TAU"] * 1e-6  # echo n from the third pulse's centre
            expected = 8 * (1 - math.exp(-ts / t1)) * math.exp(-tn / t2)
            offset_s = (w["echo_point"] - w["top_from_start_points"]) * summary["dwell_us"] * 1e-6
            got = abs(data[n * int(p["SI"]) + w["echo_point"]]) * math.exp(math.pi * width * abs(offset_s))
            self.assertAlmostEqual(got / expected, 1.0, delta=1e-4, msg=n)
        other = results[0][1]
        # Nor does the train depend on the gradients, but for what the sample's profile leaves of
        # the states they dephase (sinc of k L/2 with L = 1 m: 1e-5 of them).
        for j in range(0, len(data), 37):
            self.assertLess(abs(data[j] - other[j]), 1e-3)

    # ---- two-dimensional relaxometry ---------------------------------------------------------

    def window_value(self, summary, data, n, width):
        """Window n's value at its echo top: the point nearest to it, its magnitude corrected for
        the line's fall over the part of a dwell between them."""
        w = summary["windows"][n]
        offset_s = (w["echo_point"] - w["top_from_start_points"]) * summary["dwell_us"] * 1e-6
        z = data[n * summary["points_per_acquisition"] + w["echo_point"]]
        return z, abs(z) * math.exp(math.pi * width * abs(offset_s))

    def test_ircpmg_first_echo_follows_the_recovery_times_the_t2_decay(self):
        # Each echo n of the train: NS M0 (1 - 2 exp(-TI/T1)) exp(-2 n TAU / T2), TI = D1 + 1.5 P90
        # between the centres of the inversion and the 90-degree pulse. The sign is the one of the
        # echo's real part along the phase of the fully recovered train (D1 = 1 s).
        t1, t2, width = 0.12, 0.1, 300.0
        sample = sample_text([("a", 1.0, t1, t2, 0, 0)], line_width_hz=width)
        runs = []
        for d1 in (1e6, 2e3, 2e4, 6e4, 1e5, 3e5):
            binary, par = self.compile("ircpmg", D1=d1)
            summary, data = self.simulate(binary, sample)
            runs.append((d1, summary, data))
        ns, tau = int(par["NS"]), float(par["TAU"]) * 1e-6
        reference = self.window_value(runs[0][1], runs[0][2], 0, width)[0]
        for d1, summary, data in runs:
            ti = (d1 + 1.5 * 8.5) * 1e-6
            for n in (0, 1, 10, 100):
                z, magnitude = self.window_value(summary, data, n, width)
                signed = math.copysign(magnitude, (z * reference.conjugate()).real)
                expected = ns * (1 - 2 * math.exp(-ti / t1)) * math.exp(-2 * (n + 1) * tau / t2)
                self.assertAlmostEqual(signed / ns, expected / ns, delta=1e-4, msg=(d1, n))

    def test_ircpmg_phase_cycle_cancels_what_an_imperfect_inversion_leaves_transverse(self):
        # Pulses 10 % short (81 and 162 degrees), D1 well within T2: over the eight scans of the
        # cycle every echo is cpmg's from the magnetisation the inversion leaves along the field,
        # 1 - (1 - cos 162) exp(-TI/T1) of it, with nothing of its transverse part; four scans
        # keep what the inversion's transverse part gives, and the receiver offset cancels in
        # both.
        t1, t2, width, d1 = 0.12, 0.1, 300.0, 2000.0
        sample = sample_text([("a", 1.0, t1, t2, 0, 0)], line_width_hz=width, receiver_offset=0.01)
        common = dict(RFA=720, RD=2000, D1=d1)
        ratio = 1 - (1 - math.cos(math.radians(162))) * math.exp(-(d1 + 1.5 * 8.5) * 1e-6 / t1)
        worst = {}
        for ns in (8, 4):
            binary, _ = self.compile("ircpmg", NS=ns, **common)
            _, data = self.simulate(binary, sample)
            binary, _ = self.compile("cpmg", NS=ns, RFA=720, RD=2000)
            _, train = self.simulate(binary, sample)
            self.assertEqual(len(data), len(train))
            worst[ns] = max(abs(a - ratio * b) for a, b in zip(data, train)) / ns
        self.assertLess(worst[8], 1e-6)
        self.assertGreater(worst[4], 1e-3)

    def test_pgsecpmg_echoes_follow_stejskal_tanner_times_the_t2_decay(self):
        # Echo 0 is the gradient echo, 2 D4 after the 90 pulse; echo n follows 2 n TAU later:
        # NS M0 exp(-b D) exp(-(2 D4 + 2 n TAU) / T2), b of two trapezoids (Price) from seqdump's
        # playbacks. D from the gradient echoes over six amplitudes within 2 %, and the whole
        # train against its closed form.
        d, t2, width = 2.3e-9, 0.08, 100.0
        sample = sample_text([("a", 1.0, 0.1, t2, 0, d)], line_width_hz=width, x_length_m=1.0)
        points = []
        for g in (0, 2000, 4000, 6000, 8000, 10000):
            binary, par = self.compile("pgsecpmg", G1=g, G2=g)
            summary, data = self.simulate(binary, sample)
            _, playbacks = self.gradient_playbacks(binary)
            (u1, u1e), (d1, _), (u2, _), _ = playbacks
            b = self.trapezoid_b(4e-5 * g, (u1e - u1) * 1e-6, (d1 - u1) * 1e-6, (u2 - u1) * 1e-6)
            ns, d4, tau = int(par["NS"]), float(par["D4"]) * 1e-6, float(par["TAU"]) * 1e-6
            echoes = int(par["Echoes"])
            self.assertEqual(len(summary["windows"]), echoes)
            for n in (0, 1, 2, 50, echoes - 1):
                expected = ns * math.exp(-b * d) * math.exp(-(2 * d4 + 2 * n * tau) / t2)
                got = self.window_value(summary, data, n, width)[1]
                self.assertAlmostEqual(got / expected, 1.0, delta=1e-4, msg=(g, n))
            points.append((b, self.window_value(summary, data, 0, width)[1]))
        self.assertLess(abs(self.fit_d(points) / d - 1), 0.02)

    # ---- refusals -----------------------------------------------------------------------------

    def test_refusals_leave_the_data_set_alone(self):
        binary, _ = self.compile("fid", NS=1)
        good = sample_text([("a", 1.0, 0.05, 0.05, 0, 0)])
        self.simulate(binary, good)
        before = self.data_set_bytes()
        listing = sorted(os.listdir(os.path.join(self.root, "!!data")))
        damaged = os.path.join(self.work, "damaged.bin")
        with open(binary, "rb") as f:
            image = f.read()
        big, _ = self.compile("cpmg", SI=1024, Echoes=300, TAU=5000)  # 307200 points
        cases = [
            ("unknown key", binary, good.replace("at_rfa", "at_rf"), 1, ":5: unknown key \"at_rf\" in [rf]; it takes p90_us and at_rfa."),
            ("T1 of zero", binary, good.replace("t1_s = 0.05", "t1_s = 0"), 1, ":12: t1_s must be at least 1e-09 s; it is 0."),
            ("negative diffusion", binary, good.replace("diffusion_m2_per_s = 0", "diffusion_m2_per_s = -1e-9"), 1,
             "diffusion_m2_per_s must be at least 0"),
            ("cut program", damaged, good, 1, "damaged.bin: "),
            ("too large a data set", big, good, 1,
             "the data set would hold 307200 points; the data link takes at most 262144"),
            ("a folder for a program", self.work, good, 1, ""),
            ("too many components", binary, good + "".join("[component c%d]\nm0 = 1\nt1_s = 1\nt2_s = 1\n" % i
                                                          for i in range(1000)), 1,
             ":4012: a sample may have at most 1000 components, and [component c999] is one more."),
        ]
        for what, program, sample, status, message in cases:
            with self.subTest(what):
                with open(damaged, "wb") as f:
                    f.write(image[:10000])
                self.assert_refused(program, sample, [], status, message)
                self.assertEqual(self.data_set_bytes(), before)
                self.assertEqual(sorted(os.listdir(os.path.join(self.root, "!!data"))), listing)
        r = subprocess.run([os.path.join(BIN, "seqsim"), binary], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)
        r = subprocess.run([os.path.join(BIN, "seqsim"), binary, "x", "--seed", "-1"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)

    # ---- outputs -------------------------------------------------------------------------------

    def data_set_bytes(self):
        result = []
        for name in ("current.dat", "current.par"):
            with open(os.path.join(self.root, "!!data", name), "rb") as f:
                result.append(f.read())
        return result

    def assert_refused(self, binary, sample, args, status, message):
        before = self.data_set_bytes()
        r = self.simulate(binary, sample, *args, expect=status)
        lines = r.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertTrue(lines[0].startswith("seqsim: "), r.stderr)
        self.assertIn(message, lines[0])
        self.assertEqual(r.stdout, "")
        self.assertEqual(self.data_set_bytes(), before)

    def test_a_device_is_written_into_and_what_is_no_regular_file_is_never_replaced(self):
        binary, _ = self.compile("fid", NS=1)
        good = sample_text([("a", 1.0, 0.05, 0.05, 0, 0)])
        fifo = os.path.join(self.work, "echoes.fifo")
        os.mkfifo(fifo)
        folder = os.path.join(self.work, "a-folder.svg")
        os.mkdir(folder)
        # Output thrown away: both into /dev/null.
        self.simulate(binary, good, "--svg", "/dev/null", "--echoes", "/dev/null")
        cases = [
            (["--svg", "/dev/null", "--echoes", "/dev/full"], "cannot write /dev/full: No space left on device"),
            (["--echoes", fifo], "cannot write %s: it is a FIFO (a named pipe), not a regular file" % fifo),
            (["--svg", folder], "cannot write %s: Is a directory" % folder),
        ]
        for args, message in cases:
            with self.subTest(args[-1]):
                self.assert_refused(binary, good, args, 1, message)
        for device in ("/dev/null", "/dev/full"):
            self.assertTrue(stat.S_ISCHR(os.lstat(device).st_mode), device + " was replaced")
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertTrue(os.path.isdir(folder))
        self.assertFalse([n for n in os.listdir(self.work) if ".partial-" in n])
        self.assertFalse([n for n in os.listdir(os.path.join(self.root, "!!data")) if ".partial-" in n])

    def test_outputs_naming_an_input_each_other_or_the_data_set_are_refused_before_the_run(self):
        binary, _ = self.compile("fid", NS=1)
        good = sample_text([("a", 1.0, 0.05, 0.05, 0, 0)])
        self.simulate(binary, good)
        data = os.path.join(self.root, "!!data")
        echoes = os.path.join(self.work, "e1.txt")
        to_points = os.path.join(self.work, "to-the-points")
        os.symlink(os.path.join(data, "current.dat"), to_points)
        program_again = os.path.join(self.work, "program-again.bin")
        os.link(binary, program_again)
        cases = [
            (["--echoes", echoes, "--svg", os.path.join(self.work, ".", "e1.txt")],
             "--echoes %s and --svg %s/./e1.txt name the same file" % (echoes, self.work)),
            (["--echoes", os.path.join(data, "current.dat")], "is the data set's current.dat"),
            # Names in the installation folder match without regard to case.
            (["--svg", os.path.join(self.root, "!!DATA", "Current.PAR")], "is the data set's current.par"),
            (["--echoes", to_points], "is the data set's current.dat"),
            (["--echoes", program_again], "--echoes %s is an input" % program_again),
        ]
        for args, message in cases:
            with self.subTest(" ".join(args)):
                self.assert_refused(binary, good, args, 2, message)
                self.assertFalse(os.path.exists(echoes))
        self.assertTrue(os.path.islink(to_points))

    def test_outputs_keep_their_permissions_and_leftovers_of_killed_runs_are_removed(self):
        binary, _ = self.compile("fid", NS=1)
        echoes = os.path.join(self.work, "mode-600.txt")
        with open(echoes, "w") as f:
            f.write("an older list\n")
        os.chmod(echoes, 0o600)
        ended = subprocess.Popen(["true"])
        ended.wait()
        data = os.path.join(self.root, "!!data")
        leftovers = [os.path.join(data, ".current.dat.partial-%d-1" % ended.pid),
                     os.path.join(self.work, ".mode-600.txt.partial-%d-1" % ended.pid)]
        still_writing = os.path.join(data, ".current.par.partial-%d-1" % os.getpid())
        for path in leftovers + [still_writing]:
            with open(path, "w") as f:
                f.write("cut")
        self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, 0, 0)]), "--echoes", echoes)
        self.assertEqual(stat.S_IMODE(os.stat(echoes).st_mode), 0o600)
        with open(echoes) as f:
            self.assertNotIn("older", f.read())
        for path in leftovers:
            self.assertFalse(os.path.exists(path), path)
        self.assertTrue(os.path.exists(still_writing))
        os.remove(still_writing)

    def test_names_that_are_no_plain_text(self):
        # A program file named with a line break and a sample named in Latin-1 with a DEL and an
        # ESC: the data set keeps one comment line each, which the data link reads, matexport
        # exports, and the drawing is XML that Python's parser reads, the Latin-1 byte as U+FFFD.
        binary, _ = self.compile("fid", NS=1)
        odd = os.path.join(self.work, "x\ny.bin")
        shutil.copyfile(binary, odd)
        sample = os.path.join(self.work, "latin1.ini")
        with open(sample, "wb") as f:
            f.write(sample_text([("a", 1.0, 0.05, 0.05, 0, 0)]).replace("test sample", "Probe M\xfcller\x7f\x1b")
                    .encode("latin-1"))
        svg = os.path.join(self.work, "latin1.svg")
        r = subprocess.run([os.path.join(BIN, "seqsim"), odd, sample, "--svg", svg], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.root, "!!data", "current.dat"), "rb") as f:
            lines = f.read().split(b"\n")
        self.assertEqual(lines[0], b'# Data set simulated by seqsim: x\\x0ay on "Probe M\xfcller\\x7f\\x1b"')
        self.assertTrue(lines[1].startswith(b"# 1024 points"))
        self.assertEqual(len(lines), 2 + 1024 + 1)
        with open(os.path.join(self.root, "!!data", "current.par"), "rb") as f:
            par = f.read().split(b"\n")
        self.assertIn(b"program x_y", par)
        self.assertIn(b"# sample: Probe M\xfcller\\x7f\\x1b", par)
        r = subprocess.run([os.path.join(BIN, "matexport"), "named"], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout), (0, ""))
        os.remove(os.path.join(self.root, "!!data", "named.mat"))
        texts = [t.text for t in ET.parse(svg).getroot().iter("{http://www.w3.org/2000/svg}text")]
        self.assertIn('xy on "Probe M\ufffdller\x7f"', texts)

    def test_the_picture_is_xml_and_shows_what_the_summary_says(self):
        # A cpmg train: the title names the program and the sample, the line below gives the
        # summary's scans, acquisitions, points and dwell, and every acquisition window is drawn.
        binary, _ = self.compile("cpmg")
        svg = os.path.join(self.work, "train.svg")
        summary, _ = self.simulate(binary, sample_text([("a", 1.0, 0.1, 0.05, 0, 0)]), "--svg", svg)
        root = ET.parse(svg).getroot()
        ns = "{http://www.w3.org/2000/svg}"
        self.assertEqual(root.tag, ns + "svg")
        texts = [t.text for t in root.iter(ns + "text")]
        self.assertEqual(texts[0], '%s on "%s"' % (summary["program"], summary["sample"]))
        self.assertEqual(texts[1], "%d scans after %d dummy, %d acquisitions of %d points, dwell %g us%s" % (
            summary["scans"], summary["dummy_scans"], summary["acquisitions"], summary["points_per_acquisition"],
            summary["dwell_us"], ", filter %s (group delay %g us)" % (summary["filter"], summary["group_delay_us"])
            if summary["filter"] else ""))
        # Window bands span the plot's height; the legend's swatch of their colour has a stroke.
        windows = [r for r in root.iter(ns + "rect") if r.get("fill") == "#e3ecf7" and r.get("stroke") is None]
        self.assertEqual(len(windows), summary["acquisitions"])
        self.assertEqual(summary["files"]["svg"], svg)

    def test_sample_names_and_the_installation_folder(self):
        # A folder called doped_water in the working folder is no sample file: the installed one
        # is taken. Given as a path, the folder is refused. Without the installation folder the
        # message names it.
        binary, _ = self.compile("fid", NS=1)
        here = os.path.join(self.work, "here")
        os.makedirs(os.path.join(here, "doped_water"), exist_ok=True)
        def seqsim(*args, env=None):
            return subprocess.run([os.path.join(BIN, "seqsim"), binary, *args], capture_output=True, text=True,
                                  cwd=here, env=env)
        r = seqsim("doped_water", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(r.stdout)["sample"], "doped water")
        r = seqsim("./doped_water")
        self.assertEqual((r.returncode, r.stderr),
                         (1, "seqsim: ./doped_water: cannot read the sample file: Is a directory.\n"))
        nowhere = os.path.join(self.work, "nowhere")
        r = seqsim("doped_water", env=dict(os.environ, TESSORA_ROOT=nowhere))
        self.assertEqual((r.returncode, r.stderr),
                         (1, "seqsim: installation folder not found: %s does not exist (from TESSORA_ROOT)\n" % nowhere))

    def test_matexport_exports_the_simulated_set_bit_for_bit(self):
        try:
            import scipy.io
        except ImportError:
            self.skipTest("scipy is not installed")
        binary, _ = self.compile("fid")
        _, data = self.simulate(binary, sample_text([("a", 1.0, 0.05, 0.05, 300, 0)], noise=0.01))
        r = subprocess.run([os.path.join(BIN, "matexport"), "simulated"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout, "")  # the filter and sf were found
        s = scipy.io.loadmat(os.path.join(self.root, "!!data", "simulated.mat"))["spectrum1"][0, 0]
        self.assertEqual(list(s["data"].ravel()), data)
        self.assertEqual((s["sw"][0, 0], s["sfrq"][0, 0]), (100000.0, 20.0))
        os.remove(os.path.join(self.root, "!!data", "simulated.mat"))

    # ---- no RF ---------------------------------------------------------------------------------

    def test_magnet_temperature_programs_give_noise_only(self):
        sample = sample_text([("a", 1.0, 0.1, 0.1, 0, 0)], noise=0.01)
        binary, _ = self.compile("magtemp")
        summary, data = self.simulate(binary, sample)
        self.assertEqual(summary["acquisitions"], 0)
        self.assertEqual(set(data), {0j})  # nothing acquired: the data set stays as cleared
        binary, _ = self.compile("magtempset")
        summary, data = self.simulate(binary, sample)
        self.assertEqual(len(data), 256)
        n = len(data)
        for part in (lambda z: z.real, lambda z: z.imag):
            values = [part(z) for z in data]
            mean = sum(values) / n
            sd = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
            self.assertLess(abs(mean), 4 * 0.01 / math.sqrt(n))
            self.assertLess(abs(sd / 0.01 - 1), 0.15)


if __name__ == "__main__":
    BIN, SHARE = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
