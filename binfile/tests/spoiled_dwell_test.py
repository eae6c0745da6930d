"""A program compiled by fid from its sample experiment, with its dwell time (words 4004, 4005,
an IEEE double, low word first) spoiled: seqdump and seqsim, which read compiled files through
binfile, both refuse it with binfile's one-line reason, and seqsim writes no data set. The
program as compiled is read by both.

usage: spoiled_dwell_test.py FID SEQDUMP SEQSIM SAMPLE_ROOT EXAMPLES_DIR
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

FID, SEQDUMP, SEQSIM, SAMPLE_ROOT, EXAMPLES = sys.argv[1:6]
failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))
    if not ok:
        failures.append(name)


def run(*args, cwd):
    return subprocess.run(list(args), capture_output=True, text=True, cwd=cwd, check=False)


def with_dwell(program, dwell):
    spoiled = bytearray(program)
    spoiled[4 * 4004:4 * 4006] = struct.pack("<d", dwell)
    return bytes(spoiled)


def main():
    work = tempfile.mkdtemp(prefix="spoiled-dwell-")
    try:
        root = os.path.join(work, "root")
        shutil.copytree(SAMPLE_ROOT, root)
        os.environ["TESSORA_ROOT"] = root
        shutil.copy(os.path.join(EXAMPLES, "fid.par"), os.path.join(work, "fid.par"))
        compiled = run(FID, "fid.par", cwd=work)
        check("fid compiles its sample experiment", compiled.returncode == 0, compiled.stdout)
        with open(os.path.join(work, "fid.bin"), "rb") as f:
            program = f.read()
        # The sample filter is 100kHz: a dwell time of 10 us.
        check("the compiled dwell time", struct.unpack("<d", program[4 * 4004:4 * 4006])[0] == 10.0)

        data = os.path.join(root, "!!data", "current.dat")
        read = run(SEQDUMP, "fid.bin", "--header", cwd=work)
        check("seqdump reads the program as compiled", read.returncode == 0 and "10 us, spectral width 100000 Hz" in read.stdout,
              read.stdout + read.stderr)
        simulated = run(SEQSIM, "fid.bin", "doped_water", cwd=work)
        check("seqsim runs the program as compiled", simulated.returncode == 0, simulated.stderr)
        with open(data, "rb") as f:
            data_set = f.read()

        for dwell, shown in ((math.inf, "inf"), (-math.inf, "-inf"), (math.nan, "nan"), (-1.0, "-1"),
                             (0.0, "0"), (-0.0, "-0")):
            with open(os.path.join(work, "spoiled.bin"), "wb") as f:
                f.write(with_dwell(program, dwell))
            reason = f"dwell time (words 4004, 4005) is {shown} us; it must be a finite number above 0"
            dump = run(SEQDUMP, "spoiled.bin", cwd=work)
            check(f"seqdump refuses a dwell time of {shown}",
                  dump.returncode == 1 and dump.stdout == "" and dump.stderr == f"seqdump: spoiled.bin: {reason}\n",
                  repr(dump.returncode) + " " + dump.stderr + dump.stdout[:300])
            sim = run(SEQSIM, "spoiled.bin", "doped_water", "--echoes", "echoes.txt", cwd=work)
            check(f"seqsim refuses a dwell time of {shown}",
                  sim.returncode == 1 and sim.stderr == f"seqsim: spoiled.bin: {reason}\n",
                  repr(sim.returncode) + " " + sim.stderr + sim.stdout[:300])
            with open(data, "rb") as f:
                check(f"the data set stays as it was ({shown})", f.read() == data_set)
            check(f"no echo list ({shown})", not os.path.exists(os.path.join(work, "echoes.txt")))
    finally:
        shutil.rmtree(work)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
