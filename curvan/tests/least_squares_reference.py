"""Least-squares optima of sums of exponentials found independently of curvan, with scipy.

curvan scales the data and bounds its parameters in a fixed way before it fits; prepare() does
the same here from the rules of the fitting tool (data type, bounds, scaling, starting values),
so that the fits below solve the very problem curvan solves. global_optimum() searches it from
many starts: every combination of rates from a dense logarithmic grid (with 0, and with growing
exponentials where the bounds allow them) is ranked by its best unconstrained amplitudes, and
the best combinations are fitted with scipy's bounded trust-region least squares on all
parameters. local_fit() is the plain bounded fit from curvan's own starting values.
"""
import itertools
import math

import numpy as np
from scipy.optimize import least_squares

T1_DATA, T2_DATA = 1, 2


class Problem:
    """The fit curvan makes of (x, y) with nexp exponentials and the /d flag, on scaled data."""

    def __init__(self, x, y, nexp, dc):
        x, y = np.asarray(x, float), np.asarray(y, float)
        self.data_type = T1_DATA if np.any(y[1:] < 0) else T2_DATA
        t1 = self.data_type == T1_DATA
        ta_min, ta_max = (-100.0, 100.0) if t1 else (0.0, 100.0)
        tc_min, tc_max = (-1e6, 1e6) if t1 else (0.0, 1e6)
        self.y_scale = max(0.0, float(y.max()))
        self.x_scale = float(x[-1])
        self.xs, self.ys = x / self.x_scale, y / self.y_scale
        self.nexp = nexp
        self.dc = dc and not t1
        ys, xs = self.ys, self.xs
        # Starting values: the first scaled Y shared out, and the rate of the first fall below 1/e.
        amplitude = ys[0] / nexp
        if t1:
            rate = 20.0
        else:
            i = 0
            while i < len(ys) - 1 and not ys[i] < ys[0] / 2.718:
                i += 1
            rate = 1.0 / xs[i]
        b = [ys[-1] if self.dc else 0.0]
        for i in range(1, 2 * nexp + 1):
            b.append(amplitude if i % 2 == 1 else rate)
        for index, factor in ((4, 0.8), (6, 1.2), (8, 0.6)):
            if index < len(b):
                b[index] = rate * factor
        self.start = np.array(b)
        self.lower = np.array([0.0] + [ta_min, tc_min] * nexp)
        self.upper = np.array([ta_max] + [ta_max, tc_max] * nexp)

    # Parameters in B's layout; the constant is fitted only with /d.
    def model(self, b, xs=None):
        xs = self.xs if xs is None else xs
        f = np.full_like(xs, b[0] if self.dc else 0.0)
        for i in range(self.nexp):
            f = f + b[2 * i + 1] * np.exp(-b[2 * i + 2] * xs)
        return f

    def ssr(self, b):
        r = self.model(b) - self.ys
        return float(np.dot(r, r))

    def _free(self):
        return list(range(0 if self.dc else 1, 2 * self.nexp + 1))

    def _fit(self, b0, xs, ys):
        free = self._free()
        lo, hi = self.lower[free], self.upper[free]
        p0 = np.clip(np.asarray(b0, float)[free], lo, hi)
        full = np.zeros(2 * self.nexp + 1)

        def expand(p):
            full[free] = p
            return full

        def residuals(p):
            return self.model(expand(p), xs) - ys

        def jacobian(p):
            b = expand(p)
            columns = []
            for index in free:
                if index == 0:
                    columns.append(np.ones_like(xs))
                elif index % 2 == 1:
                    columns.append(np.exp(-b[index + 1] * xs))
                else:
                    columns.append(-b[index - 1] * xs * np.exp(-b[index] * xs))
            return np.column_stack(columns)

        with np.errstate(over="ignore", invalid="ignore"):
            fit = least_squares(residuals, p0, jac=jacobian, bounds=(lo, hi), method="trf", x_scale="jac",
                                xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=500)
        return expand(fit.x).copy()

    def local_fit(self):
        """The plain bounded fit of all parameters from curvan's starting values."""
        return self._fit(self.start, self.xs, self.ys)

    def global_optimum(self, grid_per_decade=4, polished=3):
        """The best of bounded fits from the best combinations of a dense grid of rates (four to a
        decade, at most 20, with 0 and growing rates where allowed); searched on at most 1024
        points, the best two fitted again on all."""
        n = len(self.xs)
        step = max(1, n // 1024)
        xs, ys = self.xs[::step], self.ys[::step]
        grid = self._rate_grid(grid_per_decade)
        columns = {k: np.exp(-k * xs) for k in grid}
        ranked = []
        for rates in itertools.combinations(grid, self.nexp):
            a = np.column_stack(([np.ones_like(xs)] if self.dc else []) + [columns[k] for k in rates])
            with np.errstate(over="ignore", invalid="ignore"):
                if not np.all(np.isfinite(a)):
                    continue
                coef, *_ = np.linalg.lstsq(a, ys, rcond=None)
            b = [coef[0] if self.dc else 0.0]
            for i, k in enumerate(rates):
                b += [coef[i + (1 if self.dc else 0)], k]
            cost = float(np.sum((a @ coef - ys) ** 2))
            ranked.append((cost, b))
        ranked.sort(key=lambda c: c[0])
        candidates = [self.start] + [b for _, b in ranked[:3 * polished]]
        found = []
        for b in candidates:
            fit = self._fit(b, xs, ys)
            r = self.model(fit, xs) - ys
            found.append((float(np.dot(r, r)), fit))
        found.sort(key=lambda c: c[0])
        best = None
        for _, b in found[:2] if step > 1 else found[:1]:
            fit = self._fit(b, self.xs, self.ys) if step > 1 else b
            if best is None or self.ssr(fit) < self.ssr(best):
                best = fit
        return best

    def _rate_grid(self, per_decade):
        xs = np.unique(self.xs)
        span = xs[-1] - xs[0]
        slowest = 0.2 / span
        fastest = 10.0 / (xs[min(2, len(xs) - 1)] - xs[0])
        count = min(int(math.ceil(per_decade * math.log10(fastest / slowest))) + 1, 20)
        grid = list(np.geomspace(slowest, fastest, count))
        grid.append(0.0)
        if self.lower[2] < 0:
            grid += [-slowest * f for f in (1.0, 3.0, 10.0, 30.0)]
        return sorted(grid)

    # Converting curvan's printed values (data units) to the scaled problem, and back.
    def scaled(self, printed):
        b = [printed[0] / self.y_scale if self.dc else 0.0]
        for i in range(self.nexp):
            b += [printed[2 * i + 1] / self.y_scale, printed[2 * i + 2] * self.x_scale]
        return np.array(b)


def sorted_by_rate(b):
    """(amplitude, rate) pairs sorted by rate, after the constant."""
    pairs = sorted(zip(b[1::2], b[2::2]), key=lambda p: p[1])
    return [b[0]] + [v for pair in pairs for v in pair]
