"""Reading seqdump's JSON timeline of a compiled program, for tests that check the timing
relations of a sequence: pulse centres, acquisition (echo) centres, gradient pulse lengths.

Use: doc = timeline.load(seqdump_binary, "cpmg.bin"); timeline.pulse_centres(doc) ...
Times are microseconds from the start of the trigger point; one tick is the finest step
(0.01 us at 100 ticks per microsecond, 0.025 us at 40).
"""
import json
import subprocess


def load(seqdump, program, scan_pass=1):
    """Runs `seqdump program --json --pass N` and returns the parsed document."""
    result = subprocess.run([seqdump, str(program), "--json", "--pass", str(scan_pass)],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise AssertionError(f"seqdump {program} failed ({result.returncode}): {result.stderr.strip()}")
    return json.loads(result.stdout)


def tick_us(doc):
    return 1.0 / doc["header"]["clock_ticks_per_us"]


def pulse_centres(doc, line=None):
    return [p["centre_us"] for p in doc["scan"]["rf_pulses"] if line is None or p["line"] == line]


def acquisition_centres(doc):
    return [a["centre_us"] for a in doc["scan"]["acquisitions"]]


def gradient_durations(doc):
    return [g["duration_us"] for g in doc["scan"]["gradient_pulses"]]


def assert_near(actual, expected, tolerance, what):
    if abs(actual - expected) > tolerance:
        raise AssertionError(f"{what}: {actual} us, expected {expected} us (within {tolerance})")
