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
from tally import check, finish

SEQDUMP, PROGRAM, PARAMETERS, SAMPLE_ROOT = sys.argv[1:5]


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


def check_header_lists(p, docs, lists):
    """Scans, dummy scans, data points and the phase lists {number: steps} of the program."""
    h = docs[0]["header"]
    check("scans and data points", h["scans"] == int(p["NS"]) and h["dummy_scans"] == int(p["DS"])
          and h["data_points"] == int(p["SI"]))
    steps = {entry["list"]: entry["steps"] for entry in h["phase_lists"]}
    for number, expected in lists.items():
        check(f"phase list {number}", steps.get(number) == expected, f"{steps.get(number)}, expected {expected}")


def check_gradient_pair(name, pulse, ramps, p, amplitude, tick):
    """A ramp up, the plateau D3 and a ramp down of GRT each on X, D1 after the pulse's end."""
    up, down = ramps
    for ramp in ramps:
        near(f"{name}: ramp lasts GRT", ramp["duration_us"], float(p["GRT"]), tick)
        check(f"{name}: amplitude on X", [(a["axis"], a["amplitude"]) for a in ramp["axes"]] == [("X", amplitude)],
              str(ramp["axes"]))
    near(f"{name}: D1 after the pulse", up["start_us"] - pulse["end_us"], float(p["D1"]), tick)
    near(f"{name}: plateau D3", down["start_us"] - up["end_us"], float(p["D3"]), tick)


def check_pass_phases(name, k, pulses_and_lists, acquisition, receiver_steps):
    for pulse, steps in pulses_and_lists:
        expected = int(steps[k % len(steps)])
        check(f"{name} pass {k + 1}: pulse phase", pulse["phase"] == expected, f"{pulse['phase']}, expected {expected}")
    expected = int(receiver_steps[k % len(receiver_steps)])
    check(f"{name} pass {k + 1}: receiver phase", acquisition["receiver_phase"] == expected)


def check_pgse(p, docs):
    """90° and 180° pulses D4 apart, a gradient pair after each, the acquisition of the echo.
    The delay B adds the acquisition lead, so the middle of the data window lies
    D4 + D5 + 2 x LEAD after the 180° pulse's centre."""
    check_header_lists(p, docs, {1: "0213", 2: "1122", 3: "0213"})
    tick = timeline.tick_us(docs[0])
    g1, g2 = int(float(p["G1"])), int(float(p["G2"]))
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        pulses, acqs, grads = scan["rf_pulses"], scan["acquisitions"], scan["gradient_pulses"]
        check(f"pass {k + 1}: two pulses, one acquisition, four gradient ramps",
              len(pulses) == 2 and len(acqs) == 1 and len(grads) == 4)
        if len(pulses) != 2 or len(acqs) != 1 or len(grads) != 4:
            return
        p90, p180, acq = pulses[0], pulses[1], acqs[0]
        near("P90", p90["duration_us"], float(p["P90"]), tick)
        near("P180", p180["duration_us"], float(p["P180"]), tick)
        near("relaxation delay", p90["start_us"] - p90["enable_lead_us"], 2601 + float(p["RD"]) * 1000, tick)
        near("D4 between the pulse centres", p180["centre_us"] - p90["centre_us"], float(p["D4"]), tick)
        check_gradient_pair("first gradient", p90, grads[0:2], p, g1, tick)
        check_gradient_pair("second gradient", p180, grads[2:4], p, g2, tick)
        near("echo", acq["centre_us"] - p180["centre_us"], float(p["D4"]) + float(p["D5"]) + 2 * acq["lead_us"], 2 * tick)
        check("acquisition after the last ramp, B and DEAD",
              acq["start_us"] - grads[3]["end_us"] >= float(p["DEAD"]) + 0.2 - tick)
        check_pass_phases("pgse", k, [(p90, "0213"), (p180, "1122")], acq, "0213")


def check_stecpmg(p, docs):
    """Three 90° pulses with a gradient pair after the first two, then a CPMG train: the third 90°
    and the first 180° pulse TAU apart, each echo TAU after its 180° pulse and TAU before the
    next, so the 180° pulses lie 2 x TAU apart."""
    check_header_lists(p, docs, {1: "0213", 2: "0213", 3: "1122", 4: "0213", 5: "2031"})
    tick = timeline.tick_us(docs[0])
    echoes, tau = int(p["ECHOES"]), float(p["TAU"])
    g1, g2 = int(float(p["G1"])), int(float(p["G2"]))
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        pulses, acqs, grads = scan["rf_pulses"], scan["acquisitions"], scan["gradient_pulses"]
        check(f"pass {k + 1}: 3 + {echoes} pulses, {echoes} acquisitions, four gradient ramps",
              len(pulses) == 3 + echoes and len(acqs) == echoes and len(grads) == 4)
        if len(pulses) != 3 + echoes or len(acqs) != echoes or len(grads) != 4:
            return
        for pulse in pulses[:3]:
            near("P90", pulse["duration_us"], float(p["P90"]), tick)
        check_gradient_pair("first gradient", pulses[0], grads[0:2], {**p, "D3": p["D2"]}, g1, tick)
        check_gradient_pair("second gradient", pulses[1], grads[2:4], p, g2, tick)
        # The pulses gate RF alone, so seqdump counts no enable lead into them: take the lead
        # from the event that ends where the third pulse starts.
        lead = [step for step in scan["steps"] if abs(step["start_us"] + step["duration_us"] - pulses[2]["start_us"]) < tick / 2]
        check("an event ends where the third pulse starts", len(lead) == 1)
        if lead:
            near("D5 - D3 to the third pulse's lead", lead[0]["start_us"] - grads[3]["end_us"],
                 float(p["D5"]) - float(p["D3"]), tick)
        near("TAU to the first 180° pulse", pulses[3]["centre_us"] - pulses[2]["centre_us"], tau, tick)
        for e in range(echoes):
            refocus = pulses[3 + e]
            near("P180", refocus["duration_us"], float(p["P180"]), tick)
            near(f"echo {e + 1} TAU after its 180° pulse", acqs[e]["centre_us"] - refocus["centre_us"], tau, 2 * tick)
            if e + 1 < echoes:
                near(f"echo {e + 1} TAU before the next 180° pulse",
                     pulses[4 + e]["centre_us"] - acqs[e]["centre_us"], tau, 2 * tick)
            check_pass_phases("stecpmg", k, [(refocus, "1122")], acqs[e], "0213")
        check_pass_phases("stecpmg", k, [(pulses[0], "0213"), (pulses[1], "2031"), (pulses[2], "0213")],
                          acqs[0], "0213")


def check_pre_cycles(name, grads, per_cycle, cycles, tick):
    """C1 pre-cycles play the measured cycle's gradients with its timing."""
    check(f"{name}: {cycles} pre-cycles of {per_cycle} gradient ramps and the measured cycle",
          len(grads) == per_cycle * (cycles + 1), str(len(grads)))
    if len(grads) != per_cycle * (cycles + 1) or cycles == 0:
        return
    period = grads[per_cycle]["start_us"] - grads[0]["start_us"]
    for i in range(per_cycle, len(grads)):
        near(f"{name}: ramp {i + 1} one cycle after ramp {i + 1 - per_cycle}",
             grads[i]["start_us"] - grads[i - per_cycle]["start_us"], period, tick)
        check(f"{name}: same amplitude as one cycle before",
              grads[i]["axes"][0]["amplitude"] == grads[i - per_cycle]["axes"][0]["amplitude"])


def check_pgste(p, docs):
    """Three 90° pulses (centres of the first two D2 apart, D4 from the end of the second to the
    start of the third), an encoding and a decoding gradient pair, C1 pre-cycles with the
    gradients alone. The middle of the data window lies D2 + D5 + 2 x LEAD after the third
    pulse's centre (the delay B adds the acquisition lead)."""
    check_header_lists(p, docs, {1: "0213", 2: "0213", 3: "2031", 4: "0213"})
    tick = timeline.tick_us(docs[0])
    cycles = max(0, int(float(p["C1"])))
    g1, g2 = int(float(p["G1"])), int(float(p["G2"]))
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        pulses, acqs, grads = scan["rf_pulses"], scan["acquisitions"], scan["gradient_pulses"]
        check(f"pass {k + 1}: three pulses, one acquisition", len(pulses) == 3 and len(acqs) == 1)
        check_pre_cycles("pgste", grads, 4, cycles, tick)
        if len(pulses) != 3 or len(acqs) != 1 or len(grads) < 4:
            return
        for ramp in grads:
            near("ramp lasts GRT", ramp["duration_us"], float(p["GRT"]), tick)
        for pulse in pulses:
            near("P90", pulse["duration_us"], float(p["P90"]), tick)
        measured = grads[-4:]
        near("D2 between the first two pulses", pulses[1]["centre_us"] - pulses[0]["centre_us"], float(p["D2"]), tick)
        near("D4 from the second pulse to the third", pulses[2]["start_us"] - pulses[1]["end_us"], float(p["D4"]), tick)
        check_gradient_pair("encoding gradient", pulses[0], measured[0:2], p, g1, tick)
        check_gradient_pair("decoding gradient", pulses[2], measured[2:4], p, g2, tick)
        near("echo", acqs[0]["centre_us"] - pulses[2]["centre_us"],
             float(p["D2"]) + float(p["D5"]) + 2 * acqs[0]["lead_us"], 2 * tick)
        check_pass_phases("pgste", k, [(pulses[0], "0213"), (pulses[1], "2031"), (pulses[2], "0213")],
                          acqs[0], "0213")


def check_bpgste(p, docs):
    """Two bipolar gradient periods (90°, gradient, 180°, gradient; pulse centres D2 / 2 apart)
    around the storage pulses D4 apart, C1 pre-cycles with the gradients alone, each cycle
    starting D7 before its first pulse. The middle of the data window lies D2 / 2 + D5 + 2 x LEAD
    after the last 180° pulse's centre (the delay T3 adds the acquisition lead)."""
    check_header_lists(p, docs, {1: "0213", 2: "0213", 3: "2031", 4: "0213", 5: "1100"})
    tick = timeline.tick_us(docs[0])
    cycles = max(0, int(p["C1"]))
    amplitudes = [int(p[f"G{i}"]) for i in (1, 2, 3, 4)]
    half = 0.5 * float(p["D2"])
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        pulses, acqs, grads = scan["rf_pulses"], scan["acquisitions"], scan["gradient_pulses"]
        check(f"pass {k + 1}: five pulses, one acquisition", len(pulses) == 5 and len(acqs) == 1)
        check_pre_cycles("bpgste", grads, 8, cycles, tick)
        if len(pulses) != 5 or len(acqs) != 1 or len(grads) < 8:
            return
        for ramp in grads:
            near("ramp lasts GRT", ramp["duration_us"], float(p["GRT"]), tick)
        for i, length in enumerate(["P90", "P180", "P90", "P90", "P180"]):
            near(f"pulse {i + 1} length", pulses[i]["duration_us"], float(p[length]), tick)
        centres = [pulse["centre_us"] for pulse in pulses]
        for (a, b), spacing in zip([(0, 1), (1, 2), (2, 3), (3, 4)], [half, half, float(p["D4"]), half]):
            near(f"pulses {a + 1} and {b + 1}", centres[b] - centres[a], spacing, tick)
        measured = grads[-8:]
        for pair, pulse_index in enumerate([0, 1, 3, 4]):
            check_gradient_pair(f"gradient pair {pair + 1}", pulses[pulse_index], measured[2 * pair:2 * pair + 2],
                                p, amplitudes[pair], tick)
        if cycles > 0:
            period = grads[8]["start_us"] - grads[0]["start_us"]
            start = 2601 + float(p["RD"]) * 1000 + cycles * period
            near("D7 from the cycle's start to the first pulse's lead",
                 pulses[0]["start_us"] - pulses[0]["enable_lead_us"] - start,
                 float(p["D7"]) - pulses[0]["enable_lead_us"], tick)
        near("echo", acqs[0]["centre_us"] - centres[4], half + float(p["D5"]) + 2 * acqs[0]["lead_us"], 2 * tick)
        check_pass_phases("bpgste", k, [(pulses[0], "0213"), (pulses[1], "1100"), (pulses[2], "2031"),
                                        (pulses[3], "0213"), (pulses[4], "1100")], acqs[0], "0213")


def check_train(name, k, refocusing, acqs, tau, tick):
    """A CPMG train: the refocusing pulses 2 x TAU apart, each echo point TAU after its
    refocusing centre and TAU before the next; every pulse of a pass from "1122", every receiver
    phase from "0213"."""
    for e, refocus in enumerate(refocusing):
        near(f"{name} echo {e + 1} TAU after its refocusing centre", acqs[e]["centre_us"] - refocus["centre_us"],
             tau, 2 * tick)
        if e + 1 < len(refocusing):
            near(f"{name} echo {e + 1} TAU before the next refocusing centre",
                 refocusing[e + 1]["centre_us"] - acqs[e]["centre_us"], tau, 2 * tick)
        check_pass_phases(name, k, [(refocus, "1122")], acqs[e], "0213")


def check_ircpmg(p, docs):
    """invrec's inversion (2 x P90, D1 from its end to the start of the 90-degree pulse) read by
    cpmg's train: the first refocusing centre TAU after the 90-degree centre, the next 2 x TAU
    apart, every echo point centred between two refocusing pulses. The inversion takes its phase
    from "00002222", so it turns by 180 degrees in passes 5 to 8 while nothing else does."""
    check_header_lists(p, docs, {1: "0213", 2: "1122", 3: "0213", 4: "00002222"})
    tick = timeline.tick_us(docs[0])
    echoes, si = int(p["ECHOES"]), int(p["SI"])
    p90, tau = float(p["P90"]), float(p["TAU"])
    check("points per scan", docs[0]["header"]["points_per_scan"] == echoes * si)
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        pulses, acqs = scan["rf_pulses"], scan["acquisitions"]
        if not check(f"pass {k + 1}: 2 + {echoes} pulses, {echoes} acquisitions",
                     len(pulses) == 2 + echoes and len(acqs) == echoes, f"{len(pulses)}, {len(acqs)}"):
            continue
        inversion, read, refocusing = pulses[0], pulses[1], pulses[2:]
        near("inversion pulse", inversion["duration_us"], 2 * p90, tick)
        near("90-degree pulse", read["duration_us"], p90, tick)
        near("relaxation delay", inversion["start_us"] - inversion["enable_lead_us"],
             2601 + float(p["RD"]) * 1000, tick)
        near("recovery delay D1", read["start_us"] - inversion["end_us"], float(p["D1"]), 2 * tick)
        near("first refocusing centre TAU after the 90-degree centre",
             refocusing[0]["centre_us"] - read["centre_us"], tau, 2 * tick)
        check("refocusing pulses 2 x P90", all(abs(r["duration_us"] - 2 * p90) <= tick for r in refocusing))
        check_train("ircpmg", k, refocusing, acqs, tau, tick)
        check_pass_phases("ircpmg", k, [(inversion, "00002222"), (read, "0213")], acqs[0], "0213")


def check_pgsecpmg(p, docs):
    """pgse's preparation (90° and 180° pulses D4 apart, a gradient pair after each) whose
    gradient echo, D4 + D5 after the 180° pulse's centre, is the first echo of the train: then
    Echoes - 1 further 180° pulses, the first TAU after the gradient echo, each echo TAU after
    its 180° pulse. Every data window is centred on its echo (D5 = 0 in the sample)."""
    check_header_lists(p, docs, {1: "0213", 2: "1122", 3: "0213"})
    tick = timeline.tick_us(docs[0])
    echoes, tau, d4, d5 = int(p["ECHOES"]), float(p["TAU"]), float(p["D4"]), float(p["D5"])
    g1, g2 = int(float(p["G1"])), int(float(p["G2"]))
    check("points per scan", docs[0]["header"]["points_per_scan"] == echoes * int(p["SI"]))
    for k, doc in enumerate(docs):
        scan = doc["scan"]
        pulses, acqs, grads = scan["rf_pulses"], scan["acquisitions"], scan["gradient_pulses"]
        if not check(f"pass {k + 1}: 1 + {echoes} pulses, {echoes} acquisitions, four gradient ramps",
                     len(pulses) == 1 + echoes and len(acqs) == echoes and len(grads) == 4):
            continue
        p90, p180 = pulses[0], pulses[1]
        near("P90", p90["duration_us"], float(p["P90"]), tick)
        check("every 180° pulse P180", all(abs(r["duration_us"] - float(p["P180"])) <= tick for r in pulses[1:]))
        near("relaxation delay", p90["start_us"] - p90["enable_lead_us"], 2601 + float(p["RD"]) * 1000, tick)
        near("D4 between the 90° and the first 180° pulse", p180["centre_us"] - p90["centre_us"], d4, tick)
        check_gradient_pair("first gradient", p90, grads[0:2], p, g1, tick)
        check_gradient_pair("second gradient", p180, grads[2:4], p, g2, tick)
        near("gradient echo D4 + D5 after the 180° pulse", acqs[0]["centre_us"] - p180["centre_us"], d4 + d5, 2 * tick)
        check("acquisition after the last ramp and DEAD", acqs[0]["start_us"] - grads[3]["end_us"]
              >= float(p["DEAD"]) + 0.2 - tick)
        if echoes > 1:
            near("the train's first 180° pulse TAU after the gradient echo",
                 pulses[2]["centre_us"] - (acqs[0]["centre_us"] - d5), tau, 2 * tick)
        check_pass_phases("pgsecpmg", k, [(p90, "0213"), (p180, "1122")], acqs[0], "0213")
        check_train("pgsecpmg", k, pulses[2:], acqs[1:], tau, tick)


CHECKS.update({"pgse": check_pgse, "stecpmg": check_stecpmg, "pgste": check_pgste, "bpgste": check_bpgste,
               "ircpmg": check_ircpmg, "pgsecpmg": check_pgsecpmg})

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

finish()
