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
    return condition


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


def check_common_header(p, h):
    near("frequency", h["transmitter_frequencies_mhz"][0]["value"], float(p["SF"]), 1e-6)
    check("RF amplitude", h["rf_amplitudes"][0]["raw"] == int(float(p["RFA"])))
    check("scans and data points", h["scans"] == int(p["NS"]) and h["dummy_scans"] == int(p["DS"])
          and h["data_points"] == int(p["SI"]))


def list_steps(h):
    return {pl["list"]: pl["steps"] for pl in h["phase_lists"] if pl["used"]}


def check_invrec(p, docs):
    """Inversion pulse of 2 x P90, D1 from its end to the start of the 90-degree pulse, the
    acquisition DEAD after the 90-degree pulse; list 2 ("0") inverts, list 1 ("0213") cycles."""
    h = docs[0]["header"]
    tick = timeline.tick_us(docs[0])
    check_common_header(p, h)
    check("phase lists", list_steps(h) == {1: "0213", 2: "0"}, str(list_steps(h)))
    p90, d1, dead = float(p["P90"]), float(p["D1"]), float(p["DEAD"])
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        if not check(f"pass {k + 1}: two pulses, one acquisition",
                     len(scan["rf_pulses"]) == 2 and len(scan["acquisitions"]) == 1):
            continue
        inversion, read, acq = scan["rf_pulses"][0], scan["rf_pulses"][1], scan["acquisitions"][0]
        near("inversion pulse", inversion["duration_us"], 2 * p90, tick)
        near("90-degree pulse", read["duration_us"], p90, tick)
        near("relaxation delay", inversion["start_us"] - inversion["enable_lead_us"],
             2601 + float(p["RD"]) * 1000, tick)
        near("recovery delay D1", read["start_us"] - inversion["end_us"], d1, 2 * tick)
        near("dead time", acq["start_us"] - read["end_us"], dead, tick)
        expected = int("0213"[k % 4])
        check(f"pass {k + 1}: phases", inversion["phase"] == 0 and read["phase"] == expected
              and acq["receiver_phase"] == expected,
              f"{inversion['phase']}, {read['phase']}, {acq['receiver_phase']}")


def check_spinecho(p, docs):
    """Pulse centres TAU apart; the echo point of the acquisition (LEAD + AQ/2 into the event)
    TAU + LEAD after the refocusing centre; phases "2013", "0", receiver "0213"."""
    h = docs[0]["header"]
    tick = timeline.tick_us(docs[0])
    check_common_header(p, h)
    check("phase lists", list_steps(h) == {1: "2013", 2: "0", 3: "0213"}, str(list_steps(h)))
    p90, tau = float(p["P90"]), float(p["TAU"])
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        if not check(f"pass {k + 1}: two pulses, one acquisition",
                     len(scan["rf_pulses"]) == 2 and len(scan["acquisitions"]) == 1):
            continue
        excite, refocus, acq = scan["rf_pulses"][0], scan["rf_pulses"][1], scan["acquisitions"][0]
        near("refocusing pulse", refocus["duration_us"], 2 * p90, tick)
        near("pulse centres TAU apart", refocus["centre_us"] - excite["centre_us"], tau, 2 * tick)
        near("echo point TAU + LEAD after the refocusing centre",
             acq["centre_us"] - refocus["centre_us"], tau + acq["lead_us"], 3 * tick)
        check(f"pass {k + 1}: phases", excite["phase"] == int("2013"[k % 4]) and refocus["phase"] == 0
              and acq["receiver_phase"] == int("0213"[k % 4]),
              f"{excite['phase']}, {refocus['phase']}, {acq['receiver_phase']}")


def check_cpmg(p, docs):
    """Echoes refocusing pulses: the first TAU after the 90-degree centre, then 2 x TAU apart;
    each acquisition's echo point TAU after its refocusing centre, so centred between two pulses;
    phases "0213", refocusing "1122", receiver "0213"."""
    h = docs[0]["header"]
    tick = timeline.tick_us(docs[0])
    check_common_header(p, h)
    echoes, si = int(p["ECHOES"]), int(p["SI"])
    check("phase lists", list_steps(h) == {1: "0213", 2: "1122", 3: "0213"}, str(list_steps(h)))
    check("points per scan", h["points_per_scan"] == echoes * si, str(h["points_per_scan"]))
    check("loop count", h["loop_counts"][0]["value"] == echoes, str(h["loop_counts"][0]))
    p90, tau = float(p["P90"]), float(p["TAU"])
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        pulses, acqs = scan["rf_pulses"], scan["acquisitions"]
        if not check(f"pass {k + 1}: 1 + {echoes} pulses, {echoes} acquisitions",
                     len(pulses) == echoes + 1 and len(acqs) == echoes, f"{len(pulses)}, {len(acqs)}"):
            continue
        near("90-degree pulse", pulses[0]["duration_us"], p90, tick)
        near("relaxation delay", pulses[0]["start_us"] - pulses[0]["enable_lead_us"],
             2601 + float(p["RD"]) * 1000, tick)
        near("first refocusing centre TAU after the 90-degree centre",
             pulses[1]["centre_us"] - pulses[0]["centre_us"], tau, 2 * tick)
        worst_spacing = max(abs(b["centre_us"] - a["centre_us"] - 2 * tau) for a, b in zip(pulses[1:], pulses[2:]))
        check("refocusing pulses 2 x TAU apart", worst_spacing <= 4 * tick, f"off by {worst_spacing} us")
        worst_echo = max(abs(a["centre_us"] - r["centre_us"] - tau) for r, a in zip(pulses[1:], acqs))
        check("echo points TAU after each refocusing centre", worst_echo <= 4 * tick, f"off by {worst_echo} us")
        worst_mid = max(abs(b["centre_us"] - a["centre_us"] - tau) for a, b in zip(acqs, pulses[2:]))
        check("echo points TAU before the next refocusing centre", worst_mid <= 4 * tick, f"off by {worst_mid} us")
        check("refocusing pulses 2 x P90", all(abs(r["duration_us"] - 2 * p90) <= tick for r in pulses[1:]))
        check(f"pass {k + 1}: phases",
              pulses[0]["phase"] == int("0213"[k % 4])
              and all(r["phase"] == int("1122"[k % 4]) for r in pulses[1:])
              and all(a["receiver_phase"] == int("0213"[k % 4]) for a in acqs))


def serial_bytes(doc):
    return [e["argument"] for e in doc["events"] if e["opcode"] == 120]


def check_serial_events(doc, expected_frame):
    """The frame goes out one 520-us event per byte, after 100 ms of settling and the opcode 74
    that opens the transfer."""
    tick = timeline.tick_us(doc)
    scan = doc["scan"]
    check("no RF pulses", scan["rf_pulses"] == [])
    check("frame bytes", serial_bytes(doc) == expected_frame, str(serial_bytes(doc)))
    events = [e for e in doc["events"] if e["cell"] >= 272]
    check("settling delay", abs(events[0]["duration_us"] - 100000) <= tick and events[0]["opcode"] == 1)
    check("transfer opened", events[1]["opcode"] == 74 and events[1]["argument"] == 32)
    check("one 520-us event per byte", all(abs(e["duration_us"] - 520) <= tick for e in events[2:10])
          and [e["opcode"] for e in events[2:10]] == [120] * 8)
    return events


def check_magtemp(p, docs):
    """Read request 01 03 00 01 00 02 + CRC, then the transfer closed and 100 ms for the reply."""
    doc = docs[0]
    events = check_serial_events(doc, [0x01, 0x03, 0x00, 0x01, 0x00, 0x02, 0x95, 0xCB])
    check("no acquisition", doc["scan"]["acquisitions"] == [])
    check("transfer closed, reply wait, reopened",
          [(e["opcode"], e["argument"]) for e in events[10:13]] == [(74, 0), (121, 89), (74, 32)])
    check("reply wait of 100 ms", abs(events[11]["duration_us"] - 100000) <= timeline.tick_us(doc))
    check("one scan", doc["header"]["scans"] == 1)


def check_magtempset(p, docs):
    """Write request for register 2 with MagTemp in tenths, then one acquisition."""
    doc = docs[0]
    setpoint = float(p["MAGTEMP"]) * 10
    tenths = int(setpoint + 0.5 if setpoint >= 0 else setpoint - 0.5) & 0xFFFF
    frame = [0x01, 0x06, 0x00, 0x02, tenths >> 8, tenths & 0xFF]
    crc = 0xFFFF
    for byte in frame:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    events = check_serial_events(doc, frame + [crc & 0xFF, crc >> 8])
    acqs = doc["scan"]["acquisitions"]
    check("one acquisition right after the last byte", len(acqs) == 1 and acqs[0]["cell"] == events[9]["cell"] + 2)
    check("256 points, one scan", doc["header"]["data_points"] == 256 and doc["header"]["scans"] == 1)


CHECKS = {"fid": check_fid, "invrec": check_invrec, "spinecho": check_spinecho, "cpmg": check_cpmg,
          "magtemp": check_magtemp, "magtempset": check_magtempset}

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
