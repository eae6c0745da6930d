"""Runs the seqdump program on sample compiled programs and checks what it prints: the text report
against the expected outputs beside this script, the JSON document (read by Python's own
parser) against the timing the samples were laid out with, and the one-line errors and exit
status for files that are cut, missing or not programs at all.

usage: cli_test.py SEQDUMP WRITE_SAMPLES EXPECTED_DIR
"""
import json
import os
import re
import stat
import subprocess
import sys
import tempfile

import timeline
from tally import check, finish

SEQDUMP, WRITE_SAMPLES, EXPECTED = sys.argv[1:4]


def run(*args, cwd):
    return subprocess.run([SEQDUMP, *args], capture_output=True, text=True, cwd=cwd, check=False)


def text_reports(folder):
    for name in ("fid", "cpmg", "gradient"):
        result = run(f"{name}.bin", cwd=folder)
        with open(os.path.join(EXPECTED, f"{name}.txt"), encoding="utf-8") as f:
            expected = f.read()
        check(f"text report of {name}.bin", result.returncode == 0 and result.stdout == expected,
              "\n" + result.stderr + "".join(
                  f"\n  got:      {a!r}\n  expected: {b!r}"
                  for a, b in zip(result.stdout.splitlines(), expected.splitlines()) if a != b)[:2000])
    sections = run("fid.bin", "--header", cwd=folder)
    check("--header alone", sections.returncode == 0 and sections.stdout.startswith("Header of fid.bin")
          and "Event table" not in sections.stdout and "Scan run" not in sections.stdout)
    scan = run("fid.bin", "--scan", "--pass", "2", cwd=folder)
    check("--scan --pass 2", scan.returncode == 0 and scan.stdout.startswith("Scan run (pass 2")
          and "phase 2 (180 deg, list 1)" in scan.stdout, scan.stdout)


def json_documents(folder):
    fid = timeline.load(SEQDUMP, os.path.join(folder, "fid.bin"))
    check("JSON header", fid["header"]["scans"] == 16 and fid["header"]["data_points"] == 1024
          and fid["header"]["phase_lists"][0]["steps"] == "0213"
          and abs(fid["header"]["transmitter_frequencies_mhz"][0]["value"] - 20.0) < 1e-6)
    check("JSON events", len(fid["events"]) == 37 and fid["events"][10]["cell"] == 276
          and fid["events"][10]["lines"] == ["RF gate 1", "TX enable 1"]
          and fid["events"][9]["opcode_name"] == "TX phase, list 1")
    pulse, acq = fid["scan"]["rf_pulses"][0], fid["scan"]["acquisitions"][0]
    check("JSON fid timeline", pulse["centre_us"] == 102611 and pulse["phase"] == 0
          and acq["start_us"] == pulse["end_us"] + 20 and acq["centre_us"] == acq["end_us"] - 10240 / 2
          and fid["scan"]["total_us"] == 160377.5, json.dumps(fid["scan"])[:400])

    # The CPMG relations: 90 to first refocusing centre TAU, refocusing centres 2 TAU apart,
    # each echo TAU after its refocusing pulse.
    cpmg = timeline.load(SEQDUMP, os.path.join(folder, "cpmg.bin"))
    pulses, echoes = timeline.pulse_centres(cpmg), timeline.acquisition_centres(cpmg)
    tick = timeline.tick_us(cpmg)
    try:
        check("CPMG train size", len(pulses) == 9 and len(echoes) == 8)
        timeline.assert_near(pulses[1] - pulses[0], 1000, tick, "90 to first refocusing pulse")
        for k in range(8):
            timeline.assert_near(echoes[k] - pulses[k + 1], 1000, tick, f"echo {k + 1}")
            if k < 7:
                timeline.assert_near(pulses[k + 2] - pulses[k + 1], 2000, tick, f"refocusing {k + 1} to {k + 2}")
        check("CPMG relations", True)
    except AssertionError as error:
        check("CPMG relations", False, str(error))
    passes = [p["loops"][0]["pass"] for p in cpmg["scan"]["rf_pulses"][1:]]
    check("CPMG loop passes", passes == list(range(1, 9)), str(passes))

    gradient = timeline.load(SEQDUMP, os.path.join(folder, "gradient.bin"))
    check("gradient pulse lengths", timeline.gradient_durations(gradient) == [200, 200, 200, 200, 1000, 1000],
          str(timeline.gradient_durations(gradient)))
    axes = [[(a["axis"], a["amplitude"]) for a in g["axes"]] for g in gradient["scan"]["gradient_pulses"]]
    check("gradient axes", axes[0] == [("X", 1000)] and axes[2] == [("X", 1000), ("Y", -500)]
          and axes[4] == [("Z", 300)], str(axes))


def errors(folder):
    with open(os.path.join(folder, "gradient.bin"), "rb") as f:
        whole = f.read()
    for size in (0, 100, 16383, 16384 + 5, len(whole) - 1):
        with open(os.path.join(folder, "cut.bin"), "wb") as f:
            f.write(whole[:size])
        result = run("cut.bin", cwd=folder)
        lines = result.stderr.splitlines()
        check(f"file cut to {size} bytes", result.returncode == 1 and result.stdout == "" and len(lines) == 1
              and lines[0].startswith("seqdump: cut.bin: "), repr(result.stderr))
    spoiled = bytearray(whole)
    spoiled[3072 * 4] ^= 0xFF
    with open(os.path.join(folder, "spoiled.bin"), "wb") as f:
        f.write(spoiled)
    result = run("spoiled.bin", "--json", cwd=folder)
    check("format marker spoiled", result.returncode == 1 and result.stdout == ""
          and result.stderr.startswith("seqdump: spoiled.bin: not a compiled program: format marker"), result.stderr)
    missing = run("missing.bin", cwd=folder)
    check("missing file", missing.returncode == 1 and missing.stderr.startswith("seqdump: missing.bin: cannot open"),
          missing.stderr)
    folder_itself = run(".", cwd=folder)
    check("a folder", folder_itself.returncode == 1 and "is a folder" in folder_itself.stderr, folder_itself.stderr)
    not_programs(folder)
    output_is_input(folder)
    far = run("fid.bin", "--pass", "1000000", cwd=folder)
    one_line_refusal("a pass beyond reach", far, 1, "seqdump: fid.bin: pass 1000000 is beyond reach: the passes up "
                     "to it run more than 1000000 events")
    last = re.search(r"so pass (\d+) is the last that can be run; the program runs NS \d+ scans", far.stderr)
    check("the last pass within reach is named", last is not None, far.stderr)
    if last:
        check("the last pass within reach runs", run("fid.bin", "--scan", "--pass", last.group(1), cwd=folder)
              .returncode == 0)
    for args in ((), ("fid.bin", "--bogus"), ("fid.bin", "--pass", "0"), ("fid.bin", "--json", "--header"),
                 ("fid.bin", "--svg")):
        result = run(*args, cwd=folder)
        check(f"usage error {args}", result.returncode == 2 and "usage: seqdump" in result.stderr, result.stderr)


def one_line_refusal(name, result, status, text):
    lines = result.stderr.splitlines()
    check(name, result.returncode == status and result.stdout == "" and len(lines) == 1 and text in lines[0],
          f"{result.returncode} {result.stderr!r}")


def not_programs(folder):
    """A pipe, a device and anything larger than a full table memory are refused at once, unread."""
    def refused(name, path, text):
        try:
            result = subprocess.run([SEQDUMP, path], capture_output=True, text=True, cwd=folder, timeout=10,
                                    check=False)
        except subprocess.TimeoutExpired:
            check(name, False, "seqdump was still reading after 10 s")
            return
        one_line_refusal(name, result, 1, text)

    os.mkfifo(os.path.join(folder, "pipe.bin"))
    refused("a pipe without writer", "pipe.bin", "it is not a regular file")
    refused("a device", "/dev/zero", "it is not a regular file")
    largest = 16384 + 257 * 8192  # the image and the blocks of the 524288-word table memory
    for size in (largest + 1, 2 ** 31):
        with open(os.path.join(folder, "huge.bin"), "wb") as f:
            f.truncate(size)  # sparse: no room taken on the disk
        refused(f"a file of {size} bytes", "huge.bin", f"too large: {size} bytes")
    os.remove(os.path.join(folder, "huge.bin"))


def output_is_input(folder):
    """--svg that names the program being read, under any spelling or through a hard link, is
    refused before anything is written, and the program stays as it was."""
    with open(os.path.join(folder, "fid.bin"), "rb") as f:
        program = f.read()
    os.link(os.path.join(folder, "fid.bin"), os.path.join(folder, "link.bin"))
    os.mkdir(os.path.join(folder, "sub"))
    for svg in ("fid.bin", "./fid.bin", os.path.join(folder, "fid.bin"), "sub/../fid.bin", "link.bin"):
        result = run("fid.bin", "--svg", svg, cwd=folder)
        one_line_refusal(f"--svg {svg}", result, 2, "is the compiled program being read")
        with open(os.path.join(folder, "fid.bin"), "rb") as f:
            check(f"--svg {svg}: the program kept", f.read() == program)
    os.symlink("fid.bin", os.path.join(folder, "soft.svg"))
    result = run("fid.bin", "--svg", "soft.svg", cwd=folder)
    one_line_refusal("--svg through a link to the program", result, 2, "is the compiled program being read")
    os.remove(os.path.join(folder, "soft.svg"))
    os.remove(os.path.join(folder, "link.bin"))
    result = run("fid.bin", "--svg", "sub/fid.svg", "--header", cwd=folder)
    check("--svg beside the program", result.returncode == 0
          and os.path.getsize(os.path.join(folder, "sub", "fid.svg")) > 1000, result.stderr)


def svg_outputs(folder):
    """The diagram goes through the suite's replacement writer: a character device is written into,
    anything else that is no regular file is refused and left as it is, an older file is replaced
    whole with its permissions, and leftovers of killed runs are removed."""
    os.mkfifo(os.path.join(folder, "pipe.svg"))
    os.mkdir(os.path.join(folder, "folder.svg"))
    for svg, status, text in (("/dev/null", 0, ""),
                              ("/dev/full", 1, "cannot write the diagram: No space left on device"),
                              ("pipe.svg", 1, "cannot write the diagram: it is a FIFO (a named pipe), not a regular file"),
                              ("folder.svg", 1, "cannot write the diagram: Is a directory")):
        result = run("fid.bin", "--svg", svg, "--header", cwd=folder)
        if status == 0:
            check(f"--svg {svg}", result.returncode == 0 and result.stderr == "", result.stderr)
        else:
            check(f"--svg {svg}", result.returncode == status and result.stderr.splitlines() == [f"seqdump: {svg}: {text}"],
                  f"{result.returncode} {result.stderr!r}")
    check("the devices, the FIFO and the folder stay", stat.S_ISCHR(os.lstat("/dev/null").st_mode)
          and stat.S_ISCHR(os.lstat("/dev/full").st_mode) and stat.S_ISFIFO(os.lstat(os.path.join(folder, "pipe.svg")).st_mode)
          and os.path.isdir(os.path.join(folder, "folder.svg")))

    older = os.path.join(folder, "older.svg")
    with open(older, "w") as f:
        f.write("an older diagram")
    os.chmod(older, 0o640)
    ended = subprocess.Popen(["true"])
    ended.wait()
    leftover = os.path.join(folder, f".older.svg.partial-{ended.pid}-1")
    with open(leftover, "w") as f:
        f.write("cut")
    result = run("fid.bin", "--svg", "older.svg", "--header", cwd=folder)
    with open(older) as f:
        check("--svg over an older file", result.returncode == 0 and "<svg" in f.read()
              and stat.S_IMODE(os.stat(older).st_mode) == 0o640 and not os.path.exists(leftover), result.stderr)


with tempfile.TemporaryDirectory() as work:
    subprocess.run([WRITE_SAMPLES, work], check=True)
    text_reports(work)
    json_documents(work)
    errors(work)
    svg_outputs(work)

finish()
