#!/usr/bin/env python3
"""Reads files written by matexport with an independent reader, scipy.io.loadmat: the sample data
set, an empty one and one larger than the fixed image, each checked bit for bit against the points
the data link served.

Usage: loadmat_check.py path/to/matexport path/to/sample/installation
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np
import scipy.io

FIELDS = ("data", "sw", "type", "sfrq", "ref", "ph0", "ph1", "scale", "shift", "title", "pulprog",
          "processing", "spinrate", "temperature", "is_real", "is_visible", "has_peaks")


def check(condition, what):
    if not condition:
        raise SystemExit("FAILED: " + what)


def served_points(root):
    re, im = [], []
    with open(os.path.join(root, "!!data", "current.dat")) as f:
        for line in f:
            if line.strip() and not line.lstrip().startswith("#"):
                a, b = line.split()
                re.append(float(a))
                im.append(float(b))
    return np.array(re, dtype=np.float64), np.array(im, dtype=np.float64)


def export(matexport, root, name):
    run = subprocess.run([matexport, name], env=dict(os.environ, TESSORA_ROOT=root),
                         capture_output=True, text=True)
    check(run.returncode == 0, "%s: exit status %d, output %r" % (name, run.returncode, run.stdout))
    return run.stdout, os.path.join(root, "!!data", name + ".mat")


def check_file(path, re, im, sw_hz, sf_mhz):
    mat = scipy.io.loadmat(path)
    check(mat["__header__"].startswith(b"MATLAB 5.0 MAT-file. Written by Tessora."), "header text")
    names = [k for k in mat if not k.startswith("__")]
    check(names == ["spectrum1"], "one variable spectrum1, got %r" % names)
    s = mat["spectrum1"]
    check(s.shape == (1, 1), "1x1 structure, got %r" % (s.shape,))
    check(s.dtype.names == FIELDS, "fields in order, got %r" % (s.dtype.names,))
    v = s[0, 0]
    data = v["data"]
    check(data.shape == (1, len(re)), "data is 1x%d, got %r" % (len(re), data.shape))
    if len(re):
        check(np.iscomplexobj(data) and data.dtype == np.complex128, "complex double data")
        check(np.array_equal(data.real.ravel().view(np.uint64), re.view(np.uint64)), "real parts bit for bit")
        check(np.array_equal(data.imag.ravel().view(np.uint64), im.view(np.uint64)), "imaginary parts bit for bit")
    scalars = {"sw": sw_hz, "type": 0, "sfrq": sf_mhz, "ref": 0, "ph0": 0, "ph1": 0, "scale": 1, "shift": 0,
               "spinrate": 0, "temperature": 300, "is_real": 1, "is_visible": 1, "has_peaks": 0}
    for name, value in scalars.items():
        check(v[name].shape == (1, 1) and v[name].dtype == np.float64, name + " is a 1x1 double")
        check(v[name][0, 0] == value, "%s = %r, got %r" % (name, value, v[name][0, 0]))
    # Texts keep their ending NUL as a character: numpy shows it only in the width of the text.
    for name, text in (("title", "Zyr NMR Data"), ("pulprog", "pulse1"), ("processing", "")):
        check(v[name].dtype.str == "<U%d" % (len(text) + 1) and list(v[name]) == [text],
              "%s = %r and a NUL, got %r" % (name, text, v[name]))
    check(os.path.getsize(path) == 1864 + 16 * len(re), "file size")


def write_points(root, re, im):
    with open(os.path.join(root, "!!data", "current.dat"), "w") as f:
        for a, b in zip(re, im):
            f.write("%r %r\n" % (float(a), float(b)))


def main():
    matexport, sample = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="matexport_loadmat_")
    try:
        root = os.path.join(work, "root")
        shutil.copytree(sample, root)

        # The sample data set, with its filter's sweep width and its spectrometer frequency.
        out, path = export(matexport, root, "sample")
        check(out == "", "sample: no messages, got %r" % out)
        re, im = served_points(root)
        check(len(re) > 1000, "the sample data set has points")
        check_file(path, re, im, 200000.0, 20.00135)

        # No points at all.
        write_points(root, [], [])
        check_file(export(matexport, root, "empty")[1], *served_points(root), 200000.0, 20.00135)

        # More points than the fixed image holds, with awkward values among them.
        rng = random.Random(7)
        values = [struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0] for _ in range(2 * 140000)]
        values = [x if x == x and abs(x) != float("inf") else 1.0 for x in values]  # no NaN or infinity
        values[:6] = [-0.0, 5e-324, -1.7976931348623157e308, 2.2250738585072014e-308, 1.0, -1.0]
        write_points(root, values[0::2], values[1::2])
        check_file(export(matexport, root, "large")[1], *served_points(root), 200000.0, 20.00135)
    finally:
        shutil.rmtree(work)
    print("loadmat reads every file as written")


if __name__ == "__main__":
    main()
