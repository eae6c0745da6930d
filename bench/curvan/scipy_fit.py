#!/usr/bin/env python3
"""The baseline of curvan's whole run: scipy_fit.py FILE NEXP loads the X-Y text file with numpy,
prepares the fit as curvan does (data type, bounds, scaling, starting values) and fits it with
scipy.optimize.curve_fit (trust-region reflective, the method for bounded problems), then prints
the parameters in the units of the data, as curvan would: B0, then amplitude and rate of each
exponential."""
import os
import sys

import numpy as np
from scipy.optimize import curve_fit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "curvan", "tests"))
from least_squares_reference import Problem  # noqa: E402  (curvan's preparation rules, in Python)


def model(nexp):
    def f(x, *b):
        return sum(b[2 * i] * np.exp(-b[2 * i + 1] * x) for i in range(nexp))
    return f


def fit(xs, ys, nexp, start, lower, upper):
    """curve_fit on the scaled data from curvan's start, within curvan's bounds (no constant)."""
    b, _ = curve_fit(model(nexp), xs, ys, p0=start[1:], bounds=(lower[1:], upper[1:]), method="trf",
                     ftol=1e-12, xtol=1e-12, gtol=1e-12, max_nfev=10000)
    return b


def main():
    data = np.loadtxt(sys.argv[1])
    nexp = int(sys.argv[2])
    problem = Problem(data[:, 0], data[:, 1], nexp, False)
    b = fit(problem.xs, problem.ys, nexp, problem.start, problem.lower, problem.upper)
    print(f"{0.0:30.14f}")
    for i in range(nexp):
        print(f"{b[2 * i] * problem.y_scale:30.14f}\n{b[2 * i + 1] / problem.x_scale:30.14f}")


if __name__ == "__main__":
    main()
