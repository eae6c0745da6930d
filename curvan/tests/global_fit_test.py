"""curvan reaches the global least-squares optimum within its bounds, on relaxation data of every
family it is made for, checked against optima found independently with scipy
(least_squares_reference.py).

usage: global_fit_test.py CURVAN FAMILY

Each family is a table of cases: sizes from 12 to 262,145 points, with and without noise (0.2 %
of the largest |Y|, fixed seed). For each case curvan fits the data file, and its printed
parameters are judged on the scaled problem that curvan solves:
- its sum of squares may exceed the reference optimum's only by 1e-9 of it, plus what the
  rounding of the printed values (14 decimals in the units of the data) accounts for;
- it is never worse, in the same way, than scipy's plain bounded fit from curvan's own starting
  values;
- where the optimum's parameters are unique, they agree with the reference's to 1e-6 (of each
  value, or of a thousandth of the largest value of its kind for values near zero).
The global searches (/a sa, /a ga) are held to the same on the cases of 100 points.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

from least_squares_reference import Problem, sorted_by_rate

CURVAN, FAMILY = sys.argv[1], sys.argv[2]
NOISE = 0.002  # of the largest |Y|
RELATIVE = 1e-9
PARAMETERS = 1e-6


def decay(t, components, offset=0.0):
    return offset + sum(a * np.exp(-t / t2) for a, t2 in components)


# name: (times in the data's unit for n points, true curve, curvan options, sizes, the fewest points
# for which the optimum's parameters are unique: None when they never are). The noise is drawn in
# the order of the sizes, so a size added goes last, which leaves the data of the others as they
# were. Every family has a case of 1,000 points: there the global search runs on fewer points than
# the fit, and may end with the fit from curvan's start where that already stands.
FAMILIES = {
    # single T2 decay, no constant term
    "single": (lambda n: np.linspace(0.0, 250.0, n), lambda t: decay(t, [(1000.0, 50.0)]), ["/e", "1"],
               [12, 100, 4096, 1000], 12),
    # single decay on a baseline, fitted with /d
    "single_offset": (lambda n: np.linspace(0.0, 250.0, n), lambda t: decay(t, [(800.0, 50.0)], 200.0),
                      ["/e", "1", "/d"], [12, 100, 4096, 262145, 1000], 12),
    # two T2 components 7.5 times apart
    "two": (lambda n: np.linspace(0.0, 750.0, n), lambda t: decay(t, [(0.6, 20.0), (0.4, 150.0)]), ["/e", "2"],
            [12, 100, 4096, 1000], 12),
    # three T2 components, 7.5 and 10 times apart (12 points spaced 136 ms cannot tell the 4 ms
    # component's rate: only the first point sees it)
    "three": (lambda n: np.linspace(0.0, 1500.0, n), lambda t: decay(t, [(0.5, 4.0), (0.3, 30.0), (0.2, 300.0)]),
              ["/e", "3"], [12, 100, 4096, 262145, 1000], 100),
    # inversion recovery M0 (1 - 2 exp(-t / T1)), T1 = 0.8 s, delays spread by a factor from 1 ms
    # to 5 s: recovery data, no constant term, so two exponentials, one standing for M0
    "recovery2": (lambda n: np.geomspace(1e-3, 5.0, n), lambda t: 1000.0 * (1.0 - 2.0 * np.exp(-t / 0.8)),
                  ["/e", "2"], [12, 100, 4096, 262145, 1000], 12),
    # the same with three exponentials, one more than the data hold: judged by the sum of squares
    "recovery3": (lambda n: np.geomspace(1e-3, 5.0, n), lambda t: 1000.0 * (1.0 - 2.0 * np.exp(-t / 0.8)),
                  ["/e", "3"], [12, 100, 4096, 1000], None),
    # two components sampled from 100 ms on: X does not start at 0
    "late_start": (lambda n: np.linspace(100.0, 1000.0, n), lambda t: decay(t, [(0.7, 80.0), (0.3, 400.0)]),
                   ["/e", "2"], [12, 100, 4096, 1000], 12),
}

failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "\n     " + detail), flush=True)
    if not ok:
        failures.append(name)


def run_curvan(folder, t, y, options):
    path = os.path.join(folder, "data.txt")
    np.savetxt(path, np.column_stack([t, y]), fmt="%.17g")
    result = subprocess.run([CURVAN, path] + options, capture_output=True, text=True, check=False)
    try:
        return [float(v) for v in result.stdout.split()], result.stdout
    except ValueError:
        return [], result.stdout


def printing_floor(problem, b):
    """The sum of squares that rounding every printed value by half a unit of its 14th decimal can
    add, to first order (worst case over signs), doubled."""
    half_unit = 0.5e-14
    xs = problem.xs
    change = np.zeros_like(xs)
    if problem.dc:
        change += half_unit / problem.y_scale
    for i in range(problem.nexp):
        a, k = b[2 * i + 1], b[2 * i + 2]
        with np.errstate(over="ignore"):
            e = np.exp(-k * xs)
        change += np.abs(e) * half_unit / problem.y_scale
        change += np.abs(a * xs * e) * half_unit * problem.x_scale
    return 2.0 * float(np.dot(change, change))


def parameters_agree(b, reference):
    got, want = np.array(sorted_by_rate(b)), np.array(sorted_by_rate(reference))
    amplitudes, rates = np.abs(want[1::2]), np.abs(want[2::2])
    size = np.concatenate(([abs(want[0])], np.ravel(np.column_stack([amplitudes, rates]))))
    floor = np.concatenate(([max(abs(want[0]), 1e-3)], np.ravel(np.column_stack(
        [np.full_like(amplitudes, 1e-3 * amplitudes.max()), np.full_like(rates, 1e-3 * rates.max())]))))
    return bool(np.all(np.abs(got - want) <= PARAMETERS * np.maximum(size, floor))), got, want


def main():
    times, curve, options, sizes, unique_from = FAMILIES[FAMILY]
    rng = np.random.default_rng(20240917)
    nexp, dc = int(options[1]), "/d" in options
    with tempfile.TemporaryDirectory() as folder:
        for n in sizes:
            for noisy in (False, True):
                t = times(n)
                y = curve(t)
                if noisy:
                    y = y + rng.normal(0.0, NOISE * np.max(np.abs(y)), n)
                problem = Problem(t, y, nexp, dc)
                reference = problem.global_optimum()
                optimum = problem.ssr(reference)
                local = problem.ssr(problem.local_fit()) if n <= 4096 else None
                algorithms = ["marq"] + (["sa", "ga"] if n == 100 else [])
                for algorithm in algorithms:
                    name = f"{FAMILY} {n} points {'noisy' if noisy else 'exact'} /a {algorithm}"
                    printed, text = run_curvan(folder, t, y, options + ["/a", algorithm])
                    if len(printed) != 2 * nexp + 1:
                        check(name, False, "curvan printed: " + text)
                        continue
                    b = problem.scaled(printed)
                    ssr = problem.ssr(b)
                    floor = printing_floor(problem, b)
                    detail = (f"sum of squares {ssr:.12e}, reference optimum {optimum:.12e}, rounding allows "
                              f"{floor:.1e}\n     curvan    {np.array(sorted_by_rate(b))}\n     reference "
                              f"{np.array(sorted_by_rate(reference))}")
                    check(name + ": global optimum", ssr <= optimum * (1 + RELATIVE) + floor, detail)
                    if local is not None:
                        check(name + ": not worse than the plain local fit", ssr <= local * (1 + RELATIVE) + floor,
                              f"sum of squares {ssr:.12e}, plain local fit {local:.12e}")
                    if unique_from is not None and n >= unique_from:
                        agree, got, want = parameters_agree(b, reference)
                        check(name + ": parameters", agree, f"curvan {got}\n     reference {want}")
    if failures:
        print(f"{len(failures)} checks failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
