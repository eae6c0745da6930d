"""seqdata and seqseries on whole experiments: sequence programs compile their sample parameter
files, seqsim simulates them, and what the tools give is checked against closed forms of NMR
(relaxation and diffusion of the sample, the Stejskal-Tanner attenuation with Price's trapezoid
correction), against the simulator's own echo list, and on bad input.

Timing comes from the parameter files and from seqdump's report of the gradient playbacks.

usage: series_test.py BIN_DIR SHARE_DIR
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN = SHARE = None
GAMMA = 42.577478e6  # Hz/T, 1H


def sample_text(components, noise=0.002, width=200.0, x_length=0.004):
    lines = ["[sample]", "name = test sample", "noise = %r" % noise, "line_width_hz = %r" % width,
             "x_length_m = %r" % x_length, "[rf]", "p90_us = 8.5", "at_rfa = 800", "[gradients]",
             "x_t_per_m = 4e-5", "y_t_per_m = 4e-5", "z_t_per_m = 4e-5"]
    for name, m0, t1, t2, d in components:
        lines += ["[component %s]" % name, "m0 = %r" % m0, "t1_s = %r" % t1, "t2_s = %r" % t2,
                  "diffusion_m2_per_s = %r" % d]
    return "\n".join(lines) + "\n"


class Series(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="seqdata-series-")
        cls.root = os.path.join(cls.work, "root")
        shutil.copytree(os.path.join(SHARE, "tessora"), cls.root)
        os.environ["TESSORA_ROOT"] = cls.root
        for name in os.listdir(os.path.join(SHARE, "examples")):
            if name.endswith(".par"):
                shutil.copy(os.path.join(SHARE, "examples", name), cls.work)
        cls.count = 0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def path(self, name):
        return os.path.join(self.work, name)

    def sample(self, text):
        Series.count += 1
        p = self.path("sample%d.ini" % Series.count)
        with open(p, "w") as f:
            f.write(text)
        return p

    def run_tool(self, tool, *args, expect=0):
        r = subprocess.run([os.path.join(BIN, tool)] + [str(a) for a in args], capture_output=True,
                           text=True, cwd=self.work)
        self.assertEqual(r.returncode, expect, r.stdout + r.stderr)
        return r

    def compile(self, program, **changes):
        with open(self.path(program + ".par")) as f:
            lines = f.read().splitlines()
        for k, v in changes.items():
            lines = [l for l in lines if l.split()[:1] != [k]] + ["%s %s" % (k, v)]
        Series.count += 1
        par = self.path("%s%d.par" % (program, Series.count))
        with open(par, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.run_tool(program, par)
        return par[:-4] + ".bin"

    def xy(self, text):
        return [tuple(map(float, line.split())) for line in text.splitlines() if line.strip()]

    def curvan(self, points, *options):
        Series.count += 1
        p = self.path("fit%d.txt" % Series.count)
        with open(p, "w") as f:
            f.writelines("%.17g %.17g\n" % xy for xy in points)
        values = [float(v) for v in self.run_tool("curvan", p, *options).stdout.split()]
        return values[0], list(zip(values[1::2], values[2::2]))

    # ---- seqdata -------------------------------------------------------------------------------

    def test_seqdata_on_a_mat_file_agrees_with_the_echo_list(self):
        binary = self.compile("cpmg")
        echoes = self.path("echoes.txt")
        self.run_tool("seqsim", binary, self.sample(sample_text([("a", 1.0, 0.5, 0.1, 0)])), "--echoes", echoes)
        self.run_tool("matexport", "cpmg_e")
        mat = os.path.join(self.root, "!!data", "cpmg_e.mat")
        with open(echoes) as f:
            expected = self.xy(f.read())
        for data in ([mat], []):  # the MAT-file, and the data link
            got = self.xy(self.run_tool("seqdata", binary, *data, "--part", "magnitude").stdout)
            self.assertEqual(len(got), 200)
            for (x, y), (ex, ey) in zip(got, expected):
                self.assertAlmostEqual(x, ex, delta=1e-12)
                self.assertEqual(y, ey)  # the same point, bit for bit
        # The real part after the auto phase: the echoes' amplitude to the noise.
        real = self.xy(self.run_tool("seqdata", binary, mat).stdout)
        for (_, y), (_, ey) in zip(real, expected):
            self.assertAlmostEqual(y, ey, delta=5 * 0.008)

    def test_every_program_finds_the_echo_tops_of_the_echo_list(self):
        # The echo tops from the program's timing alone fall on the points the simulator takes
        # for each sample's own echo list, for every program that acquires.
        programs = ("fid", "invrec", "spinecho", "cpmg", "pgse", "stecpmg", "pgste", "bpgste", "magtempset")
        binaries = {p: self.compile(p) for p in programs}
        for sample in ("doped_water", "two_component", "water_and_oil"):
            for program, binary in binaries.items():
                with self.subTest(sample=sample, program=program):
                    echoes = self.path("echoes_%s.txt" % program)
                    self.run_tool("seqsim", binary, sample, "--echoes", echoes)
                    got = self.xy(self.run_tool("seqdata", binary, "--part", "magnitude").stdout)
                    with open(echoes) as f:
                        expected = self.xy(f.read())
                    self.assertEqual(len(got), len(expected))
                    for (x, y), (ex, ey) in zip(got, expected):
                        self.assertAlmostEqual(x, ex, delta=1e-12)
                        self.assertEqual(y, ey)

    def test_noise_deviation_and_phase_in_json(self):
        # 16 scans of noise 0.01 each: a deviation of 0.04 per point of the sum.
        binary = self.compile("cpmg")
        self.run_tool("seqsim", binary, self.sample(sample_text([("a", 1.0, 0.5, 0.1, 0)], noise=0.01)))
        r = self.run_tool("seqdata", binary, "--json")
        summary = json.loads(r.stdout)
        self.assertLess(abs(summary["noise"] / 0.04 - 1), 0.1)
        self.assertLess(abs(summary["phase_deg"]), 1.0)
        self.assertEqual(summary["phase"], "auto")
        self.assertEqual(len(summary["x"]), 200)
        self.assertIn("noise deviation", r.stderr)
        # A given phase turns the data by that angle: 90 degrees puts the signal into -imaginary,
        # so the real part is the noise alone.
        turned = json.loads(self.run_tool("seqdata", binary, "--json", "--phase", "90").stdout)
        self.assertLess(max(abs(y) for y in turned["y"]), 5 * 0.04)

    def test_bad_input(self):
        cpmg = self.compile("cpmg")
        fid = self.compile("fid")
        magtemp = self.compile("magtemp")
        self.run_tool("seqsim", cpmg, self.sample(sample_text([("a", 1.0, 0.5, 0.1, 0)])))
        self.run_tool("matexport", "good")
        data = os.path.join(self.root, "!!data")
        with open(os.path.join(data, "good.mat"), "rb") as f:
            good = f.read()
        files = {"garbage.mat": b"not a MAT-file at all\n" * 10, "cut.mat": good[:3000],
                 "renamed.mat": good.replace(b"spectrum1", b"spectrum2"),
                 "nodata.mat": good.replace(b"data\0", b"dada\0")}
        for name, content in files.items():
            with open(self.path(name), "wb") as f:
                f.write(content)
        cases = [
            ((fid,), "the data set holds 6400 points; the program acquires 1024"),
            ((magtemp,), "the program acquires nothing"),
            ((cpmg, self.path("garbage.mat")), "not a MAT-file of matexport's"),
            ((cpmg, self.path("cut.mat")), "damaged"),
            ((cpmg, self.path("renamed.mat")), "it holds no variable spectrum1"),
            ((cpmg, self.path("nodata.mat")), "spectrum1 has no field data"),
            ((cpmg, self.path("missing.mat")), "cannot be read (No such file or directory)"),
            ((self.path("missing.bin"),), "missing.bin"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.run_tool("seqdata", *args, expect=1)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertTrue(r.stderr.startswith("seqdata: "), r.stderr)
                self.assertIn(message, r.stderr)
        os.rename(os.path.join(data, "current.dat"), os.path.join(data, "current.keep"))
        try:
            r = self.run_tool("seqdata", cpmg, expect=1)
            self.assertIn("there is no current data set", r.stderr)
        finally:
            os.rename(os.path.join(data, "current.keep"), os.path.join(data, "current.dat"))
        for args in (["--points", "middle"], ["--points", "mean", "0"], ["--phase", "12deg"],
                     ["--part", "imaginary"], []):
            self.assertIn("usage:", self.run_tool("seqdata", *args, expect=2).stderr)

    # ---- seqseries -----------------------------------------------------------------------------

    def test_invrec_series_gives_t1_within_one_percent(self):
        sample = self.sample(sample_text([("a", 1.0, 0.12, 0.1, 0)]))
        delays = "5000,20000,50000,100000,200000,300000,450000,700000,1000000"
        out = self.path("t1.txt")
        r = self.run_tool("seqseries", "invrec", "invrec.par", "--vary", "D1=" + delays, "--sample", sample,
                          "--x", "ti", "--out", out)
        self.assertEqual(r.stdout, "")
        with open(out) as f:
            points = self.xy(f.read())
        # The inversion time: D1 + 1.5 P90 between the pulses' centres (2 P90 inversion, P90 read).
        for (ti, _), d1 in zip(points, delays.split(",")):
            self.assertAlmostEqual(ti, (float(d1) + 1.5 * 8.5) * 1e-6, delta=1e-12)
        self.assertLess(points[0][1], 0)  # the series keeps its sign
        self.assertGreater(points[-1][1], 0)
        _, fitted = self.curvan(points, "/e", "2", "/a", "sa")
        _, rate = min(fitted)  # the exponential of -2 M0
        self.assertLess(abs(1 / rate / 0.12 - 1), 0.01)

    def gradient_playbacks(self, binary):
        scan = json.loads(self.run_tool("seqdump", binary, "--json").stdout)["scan"]
        return [(g["playback_start_us"], g["playback_start_us"] + g["playback_us"]) for g in scan["gradient_pulses"]]

    @staticmethod
    def trapezoid_b(g_t_per_m, ramp, delta, big_delta):
        """Price's b for two trapezoids of rise `ramp`, `delta` from the start of the rise to the
        start of the fall, leading edges `big_delta` apart (seconds, s/m^2)."""
        k = 2 * math.pi * GAMMA * g_t_per_m
        return k * k * (delta * delta * (big_delta - delta / 3) + ramp ** 3 / 30 - delta * ramp * ramp / 6)

    def test_pgse_series_b_values_and_d_within_two_percent(self):
        d = 2.3e-9
        sample = self.sample(sample_text([("a", 1.0, 0.05, 0.05, d)], width=100.0, x_length=1.0))
        amplitudes = [0, 2000, 4000, 6000, 8000, 10000, 12000]
        r = self.run_tool("seqseries", "pgse", "pgse.par", "--vary", "G1,G2=" + ",".join(map(str, amplitudes)),
                          "--sample", sample, "--x", "b", "--keep", self.path("kept"))
        points = self.xy(r.stdout)
        # Each b against Stejskal-Tanner with Price's ramps, the timing from seqdump's playbacks.
        binary = self.compile("pgse")
        (u1, u1e), (d1, _), (u2, _), _ = self.gradient_playbacks(binary)
        for (b, _), g in zip(points, amplitudes):
            expected = self.trapezoid_b(4e-5 * g, (u1e - u1) * 1e-6, (d1 - u1) * 1e-6, (u2 - u1) * 1e-6)
            self.assertAlmostEqual(b, expected, delta=2e-3 * expected + 1e-9)
        # D by curvan, with b in units of 1e9 s/m^2 so that the rate is D in 1e-9 m^2/s.
        _, fitted = self.curvan([(b * 1e-9, y) for b, y in points], "/e", "1")
        self.assertLess(abs(fitted[0][1] * 1e-9 / d - 1), 0.02)

        # The kept runs, measured as it were: the same table through --runs, the calibration
        # given as the sample's (4e-5 T/m per word: 1.31068 T/m at full scale).
        kept = sorted(os.listdir(self.path("kept")))
        self.assertEqual(len(kept), 7)
        for run in kept:
            self.assertEqual(sorted(os.listdir(self.path("kept/" + run))),
                             ["current.dat", "current.par", "pgse.bin", "pgse.mat", "pgse.par"])
        with open(self.path("runs.txt"), "w") as f:
            f.writelines("kept/%s/pgse.bin kept/%s/pgse.mat\n" % (run, run) for run in kept)
        measured = self.run_tool("seqseries", "--runs", self.path("runs.txt"), "--vary",
                                 "G1,G2=" + ",".join(map(str, amplitudes)), "--x", "b",
                                 "--gradient-calibration", repr(4e-5 * 32767)).stdout
        for (b, y), (mb, my) in zip(points, self.xy(measured)):
            self.assertAlmostEqual(mb / (b or 1), 1.0 if b else 0.0, delta=1e-12)
            self.assertEqual(y, my)
        # Without --gradient-calibration: the installation's StrengthX/Y/Z (0.5 T/m at full scale).
        installed = self.xy(self.run_tool("seqseries", "--runs", self.path("runs.txt"), "--vary",
                                          "G1,G2=" + ",".join(map(str, amplitudes)), "--x", "b").stdout)
        self.assertAlmostEqual(installed[-1][0] / points[-1][0], (0.5 / (4e-5 * 32767)) ** 2, delta=1e-9)

    def test_cpmg_series_gives_a_two_dimensional_table(self):
        # T1 0.2 s: RD (3 s) leaves every scan starting from equilibrium.
        sample = self.sample(sample_text([("a", 1.0, 0.2, 0.1, 0)]))
        r = self.run_tool("seqseries", "cpmg", "cpmg.par", "--vary", "NS=4,8,16", "--sample", sample)
        lines = [list(map(float, l.split())) for l in r.stdout.splitlines()]
        self.assertEqual(len(lines), 4)
        summary = json.loads(self.run_tool("seqseries", "cpmg", "cpmg.par", "--vary", "NS=4,8,16", "--sample", sample,
                                           "--json").stdout)
        self.assertTrue(summary["train"])
        self.assertEqual(summary["echo_times_s"], lines[0])
        self.assertEqual([run["y"] for run in summary["runs"]], [row[1:] for row in lines[1:]])
        times = lines[0]
        self.assertEqual(len(times), 200)
        for a, b in zip(times, times[1:]):  # echoes 2 TAU apart
            self.assertAlmostEqual(b - a, 500e-6, delta=1e-12)
        for row in lines[1:]:
            self.assertEqual(len(row), 201)
            # NS M0 exp(-t/T2) at each echo (the line's T2* refocused), to the noise.
            for t, y in zip(times, row[1:]):
                self.assertAlmostEqual(y, row[0] * math.exp(-t / 0.1), delta=5 * 0.002 * math.sqrt(row[0]) + 1e-3 * row[0])

    def test_ircpmg_series_counts_the_train_from_its_read_pulse(self):
        # T1-T2: every inversion time gives the same echo times, counted from the 90-degree pulse
        # after the inversion; each row is NS M0 (1 - 2 exp(-TI/T1)) exp(-t/T2), its sign kept.
        sample = self.sample(sample_text([("a", 1.0, 0.12, 0.1, 0)]))
        out = self.path("t1t2.txt")
        self.run_tool("seqseries", "ircpmg", "ircpmg.par", "--vary", "D1=5000,60000,400000", "--sample", sample,
                      "--x", "ti", "--out", out)
        with open(out) as f:
            lines = [list(map(float, l.split())) for l in f.read().splitlines()]
        times = lines[0]
        self.assertEqual(len(times), 200)
        self.assertAlmostEqual(times[0], 500e-6, delta=1.01e-6)
        for a, b in zip(times, times[1:]):
            self.assertAlmostEqual(b - a, 500e-6, delta=1e-12)
        self.assertEqual(len(lines), 4)
        for row in lines[1:]:
            ti = row[0]
            for t, y in list(zip(times, row[1:]))[::20]:
                expected = 8 * (1 - 2 * math.exp(-ti / 0.12)) * math.exp(-t / 0.1)
                self.assertAlmostEqual(y, expected, delta=5 * 0.002 * math.sqrt(8) + 2e-3 * 8)
        self.assertLess(lines[1][1], 0)
        self.assertGreater(lines[3][1], 0)

    def test_a_failed_run_names_its_value_and_writes_nothing(self):
        sample = self.sample(sample_text([("a", 1.0, 0.12, 0.1, 0)]))
        out = self.path("kept_out.txt")
        with open(out, "w") as f:
            f.write("earlier\n")
        r = self.run_tool("seqseries", "invrec", "invrec.par", "--vary", "D1=5000,-3,7000", "--sample", sample,
                          "--out", out, expect=1)
        self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
        self.assertTrue(r.stderr.startswith("seqseries: value -3: invrec exited with status "), r.stderr)
        with open(out) as f:
            self.assertEqual(f.read(), "earlier\n")
        r = self.run_tool("seqseries", "spinecho", "spinecho.par", "--vary", "NS=4,8", "--sample", sample,
                          "--x", "ti", expect=1)
        self.assertIn("value 4: the program has no inversion pulse", r.stderr)
        r = self.run_tool("seqseries", "../bin/cpmg", "cpmg.par", "--vary", "NS=4", "--sample", sample, expect=2)
        self.assertIn("PROGRAM is the name of a sequence program", r.stderr)
        for args in (["invrec", "invrec.par", "--vary", "D1=5ms", "--sample", sample],
                     ["invrec", "invrec.par", "--vary", "D1", "--sample", sample],
                     ["invrec", "invrec.par", "--vary", "D1=5"],
                     ["invrec", "invrec.par", "--vary", "D1=5", "--sample", sample, "--x", "t"]):
            self.assertIn("usage:", self.run_tool("seqseries", *args, expect=2).stderr)


if __name__ == "__main__":
    BIN, SHARE = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
