"""The benchmarks' data: relaxation decays of known distributions, with Gaussian noise.

The bimodal sample: log-normal T2 peaks at 3 ms and 100 ms, 0.12 decades wide (standard deviation
of log10 T2), amplitudes 1 : 2, total 1; 4,096 echoes 0.2 ms apart. The truth's numbers follow in
closed form from the two symmetric peaks."""
import numpy as np

ECHOES = np.arange(1, 4097) * 0.2e-3
SHORT, LONG, WIDTH = 3e-3, 0.1, 0.12
FRACTION = 1.0 / 3.0
LOG_MEAN = 10 ** (FRACTION * np.log10(SHORT) + (1 - FRACTION) * np.log10(LONG))

# The truth integrated on a fine grid, well beyond any inversion's.
_FINE = np.logspace(-5, 1, 6000)


def _lognormal(centre, width=WIDTH):
    w = np.exp(-0.5 * ((np.log10(_FINE) - np.log10(centre)) / width) ** 2)
    return w / w.sum()


def bimodal_signal(t=ECHOES, width=WIDTH):
    dist = FRACTION * _lognormal(SHORT, width) + (1 - FRACTION) * _lognormal(LONG, width)
    return np.exp(-np.outer(t, 1.0 / _FINE)) @ dist


def noisy(signal, snr, rng):
    """The signal with Gaussian noise of deviation 1/snr (the signal's total is 1)."""
    return signal + rng.normal(0.0, 1.0 / snr, signal.shape)


def write_decay(path, t, y):
    np.savetxt(path, np.column_stack([t, y]), fmt="%.10g")
