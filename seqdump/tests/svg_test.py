"""Renders the timing diagrams of the sample programs with seqdump --svg and checks that each is
well-formed XML (read by Python's own parser) holding the expected traces: one RF box per pulse,
one data window per acquisition, and gradient paths on exactly the axes the program drives.

usage: svg_test.py SEQDUMP WRITE_SAMPLES
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from tally import check, finish

SEQDUMP, WRITE_SAMPLES = sys.argv[1:3]
NS = "{http://www.w3.org/2000/svg}"


def group(root, ident):
    return root.find(f".//{NS}g[@id='{ident}']")


# name: (RF pulses, acquisitions, gradient axes drawn)
SAMPLES = {"fid": (1, 1, set()), "cpmg": (9, 8, set()), "gradient": (2, 1, {"x", "y", "z"})}

with tempfile.TemporaryDirectory() as work:
    subprocess.run([WRITE_SAMPLES, work], check=True)
    for name, (pulses, acquisitions, axes) in SAMPLES.items():
        svg = os.path.join(work, f"{name}.svg")
        result = subprocess.run([SEQDUMP, os.path.join(work, f"{name}.bin"), "--svg", svg, "--header"],
                                capture_output=True, text=True, check=False)
        check(f"{name}: seqdump --svg", result.returncode == 0, result.stderr)
        try:
            root = ET.parse(svg).getroot()
        except (ET.ParseError, OSError) as error:
            check(f"{name}: well-formed XML", False, str(error))
            continue
        check(f"{name}: svg root", root.tag == f"{NS}svg" and root.get("width") == "1200")
        for ident in ("track-rf", "track-tx-enable", "track-receiver", "track-gradient-x", "track-gradient-y",
                      "track-gradient-z", "rf-pulses", "tx-enable", "acquisitions", "time-axis"):
            check(f"{name}: group {ident}", group(root, ident) is not None)
        rf_boxes = group(root, "rf-pulses").findall(f"{NS}rect")
        check(f"{name}: RF boxes", len(rf_boxes) == pulses, str(len(rf_boxes)))
        # Each acquisition: the event box and its data window, and a centre line.
        acq = group(root, "acquisitions")
        check(f"{name}: acquisition boxes", len(acq.findall(f"{NS}rect")) == 2 * acquisitions
              and len(acq.findall(f"{NS}line")) == acquisitions)
        tx = group(root, "tx-enable").findall(f"{NS}rect")
        check(f"{name}: transmitter enables", len(tx) >= pulses, str(len(tx)))
        drawn = {a for a in "xyz" if group(root, f"gradient-{a}").find(f"{NS}path") is not None}
        check(f"{name}: gradient traces", drawn == axes, str(drawn))
        if axes:
            # Each of the four ramps on X changes the output 31 times; a change is two path segments.
            path = group(root, "gradient-x").find(f"{NS}path").get("d")
            check(f"{name}: ramp drawn row by row", path.count("L") >= 2 * 31 * 4, str(path.count("L")))

    # A file name in Latin-1 with a control character: the title shows the byte as U+FFFD and
    # leaves the control out, and the drawing stays XML.
    odd = os.path.join(os.fsencode(work), b"M\xfcller\x1b.bin")
    with open(os.path.join(work, "fid.bin"), "rb") as source, open(odd, "wb") as copy:
        copy.write(source.read())
    svg = os.path.join(work, "odd.svg")
    result = subprocess.run([SEQDUMP, odd, "--svg", svg, "--header"], capture_output=True, check=False)
    check("Latin-1 name: seqdump --svg", result.returncode == 0, result.stderr)
    try:
        title = ET.parse(svg).getroot().find(f"{NS}text").text
        check("Latin-1 name: title", title == os.path.join(work, "M\ufffdller.bin"), title)
    except (ET.ParseError, OSError) as error:
        check("Latin-1 name: well-formed XML", False, str(error))

finish()
