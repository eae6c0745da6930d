"""A tally of named checks for the script-driven tests: each failed check prints one line, and
finish() prints the closing "N passed, N failed" line and exits non-zero when any failed."""
import sys

results = {"passed": 0, "failed": 0}


def check(name, condition, detail=""):
    if condition:
        results["passed"] += 1
    else:
        results["failed"] += 1
        print(f"FAILED: {name} {detail}")
    return condition


def finish():
    print(f"{results['passed']} passed, {results['failed']} failed")
    sys.exit(1 if results["failed"] else 0)
