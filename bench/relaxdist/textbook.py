"""The textbook methods the benchmarks measure relaxdist against, in numpy and scipy.

One dimension: Tikhonov-regularised NNLS, min ||K f - m||^2 + alpha ||f||^2 over f >= 0, solved
for each weight of a grid by scipy.optimize.nnls on the stacked system [K; sqrt(alpha) I] f = [m; 0],
and the weight of least generalised cross-validation, GCV = n ||K f - m||^2 / (n - dof)^2 with
dof = trace(K_P (K_P^T K_P + alpha I)^-1 K_P^T) over the columns P where f > 0.

Two dimensions: each dimension's kernel compressed by numpy's SVD (singular values above 1e-9 of
the largest), the compressed data U1^T M U2, and the map by accelerated projected gradient
(FISTA) on the compressed problem, the gradient through the Kronecker structure."""
import numpy as np
import scipy.optimize


def t2_kernel(t, grid):
    return np.exp(-np.outer(t, 1.0 / grid))


def t1ir_kernel(tau, grid):
    return 1.0 - 2.0 * np.exp(-np.outer(tau, 1.0 / grid))


def weights(kernel, count=40, decades=14.0):
    top = np.linalg.norm(kernel, 2) ** 2
    return top * 10.0 ** (-decades * np.arange(count) / (count - 1))


def nnls_gcv(kernel, m, alphas):
    n, bins = kernel.shape
    best = None
    for alpha in alphas:
        stacked = np.vstack([kernel, np.sqrt(alpha) * np.eye(bins)])
        f, _ = scipy.optimize.nnls(stacked, np.concatenate([m, np.zeros(bins)]), maxiter=50 * bins)
        rss = np.sum((kernel @ f - m) ** 2)
        kp = kernel[:, f > 0]
        dof = np.trace(kp @ np.linalg.solve(kp.T @ kp + alpha * np.eye(kp.shape[1]), kp.T)) if kp.shape[1] else 0.0
        gcv = n * rss / (n - dof) ** 2
        if best is None or gcv < best[0]:
            best = (gcv, alpha, f)
    return best[2], best[1]


def compress(kernel, threshold=1e-9):
    u, s, vt = np.linalg.svd(kernel, full_matrices=False)
    keep = s > threshold * s[0]
    return u[:, keep], s[keep, None] * vt[keep]


def map_fista(k1, k2, data, alpha, tolerance=1e-7, iterations=20000):
    u1, a = compress(k1)
    u2, b = compress(k2)
    d = u1.T @ data @ u2
    lipschitz = np.linalg.norm(a, 2) ** 2 * np.linalg.norm(b, 2) ** 2 + alpha
    f = np.zeros((a.shape[1], b.shape[1]))
    y, t = f.copy(), 1.0
    for _ in range(iterations):
        gradient = a.T @ (a @ y @ b.T - d) @ b + alpha * y
        nxt = np.maximum(0.0, y - gradient / lipschitz)
        t_next = (1 + np.sqrt(1 + 4 * t * t)) / 2
        y = nxt + (t - 1) / t_next * (nxt - f)
        change = np.linalg.norm(nxt - f)
        f = nxt
        t = t_next
        if change <= tolerance * max(np.linalg.norm(f), 1e-300):
            break
    return f
