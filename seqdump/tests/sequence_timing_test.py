"""Compiles a sequence program from its sample parameter file on a copy of the sample
installation, reads the compiled program back with seqdump --json, and checks the timing
relations the program must keep on the scan timeline.

usage: sequence_timing_test.py SEQDUMP PROGRAM PARAMETER_FILE SAMPLE_ROOT
Exit status 77 (skipped) when the program or its parameter file is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import timeline

SEQDUMP, PROGRAM, PARAMETERS, SAMPLE_ROOT = sys.argv[1:5]
results = {"passed": 0, "failed": 0}


def check(name, condition, detail=""):
    if condition:
        results["passed"] += 1
    else:
        results["failed"] += 1
        print(f"FAILED: {name} {detail}")


def near(name, actual, expected, tolerance):
    check(name, abs(actual - expected) <= tolerance, f"{actual} us, expected {expected} us")


def read_parameters(path):
    values = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                values[parts[0].upper()] = parts[1]
    return values


def check_fid(p, docs):
    """One pulse of P90 with its phase from "0213", the acquisition DEAD after its end."""
    first = docs[0]
    tick = timeline.tick_us(first)
    h = first["header"]
    check("scans and data points", h["scans"] == int(p["NS"]) and h["dummy_scans"] == int(p["DS"])
          and h["data_points"] == int(p["SI"]))
    near("frequency", h["transmitter_frequencies_mhz"][0]["value"], float(p["SF"]), 1e-6)
    check("RF amplitude", h["rf_amplitudes"][0]["raw"] == int(float(p["RFA"])))
    check("phase list", h["phase_lists"][0]["steps"] == "0213")
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        check(f"pass {k + 1}: one pulse, one acquisition", len(scan["rf_pulses"]) == 1 and len(scan["acquisitions"]) == 1)
        pulse, acq = scan["rf_pulses"][0], scan["acquisitions"][0]
        near("pulse length", pulse["duration_us"], float(p["P90"]), tick)
        near("pulse start after the relaxation delay",
             pulse["start_us"] - pulse["enable_lead_us"], 2601 + float(p["RD"]) * 1000, tick)
        near("dead time", acq["start_us"] - pulse["end_us"], float(p["DEAD"]), tick)
        near("data window", acq["end_us"] - acq["data_start_us"], h["acquisition_time_us"], tick)
        expected = int("0213"[k % 4])
        check(f"pass {k + 1}: phases", pulse["phase"] == expected and acq["receiver_phase"] == expected,
              f"{pulse['phase']}, {acq['receiver_phase']}")


CHECKS = {"fid": check_fid}

name = os.path.splitext(os.path.basename(PROGRAM))[0]
if not os.path.exists(PROGRAM) or not os.path.exists(PARAMETERS) or name not in CHECKS:
    print(f"skipped: {PROGRAM} or {PARAMETERS} missing, or no checks for {name}")
    sys.exit(77)

with tempfile.TemporaryDirectory() as work:
    root = os.path.join(work, "root")
    shutil.copytree(SAMPLE_ROOT, root)
    parameter_file = os.path.join(work, os.path.basename(PARAMETERS))
    shutil.copy(PARAMETERS, parameter_file)
    run = subprocess.run([PROGRAM, parameter_file], capture_output=True, text=True, check=False,
                         env=dict(os.environ, TESSORA_ROOT=root))
    check(f"{name} compiles its sample", run.returncode == 0, run.stdout + run.stderr)
    binary = os.path.splitext(parameter_file)[0] + ".bin"
    if run.returncode == 0:
        docs = [timeline.load(SEQDUMP, binary, k) for k in (1, 2, 3, 4, 5)]
        CHECKS[name](read_parameters(parameter_file), docs)

print(f"{results['passed']} passed, {results['failed']} failed")
sys.exit(1 if results["failed"] else 0)
