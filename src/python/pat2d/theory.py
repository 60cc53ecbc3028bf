"""The replica-symmetric solution of the Hopfield model (Amit, Gutfreund and
Sompolinsky), the theory that pat2d's measured overlaps are set against.

The model: N neurons of +1 or -1, K = alpha * N random pictures stored by
Hebb's rule (w_ij = sum over pictures of x_i * x_j, 0 on the diagonal), the
local field h_i = sum_j w_ij * s_j / N, and Glauber dynamics at temperature
T: a neuron becomes +1 with probability 1 / (1 + exp(-2 h / T)). In the
limit of many neurons the states that last are the saddle points of the
free energy, and with replica symmetry and one condensed picture they are
given by three order parameters: m, the overlap with the picture; q, the
Edwards-Anderson order parameter (the mean square of the neurons' mean
states); and r, its conjugate, the mean over the other pictures of N times
their squared overlap with the state. With beta = 1/T, C = beta * (1 - q), and Dz
the standard Gaussian measure exp(-z**2 / 2) dz / sqrt(2 pi):

    m = integral Dz tanh(beta * (m + sqrt(alpha * r) * z))
    q = integral Dz tanh(beta * (m + sqrt(alpha * r) * z))**2
    r = q / (1 - C)**2

The other pictures act on the neurons as a Gaussian field of standard
deviation sigma = sqrt(alpha * r), the crosstalk noise. At T = 0 q = 1 and
C stays finite: with y = m / sqrt(2 * alpha * r),

    m = erf(y),   C = sqrt(2 / (pi * alpha * r)) * exp(-y**2),   r = 1 / (1 - C)**2

The free energy per neuron of a solution (AGS, whose Hebbian weights have
no diagonal, hence the constant alpha/2) is

    f = alpha/2 + m**2/2 + alpha*T/2 * ln(1 - C) - alpha/2 * q / (1 - C)
        + alpha * r * C / 2 - T * integral Dz ln(2 cosh(beta * (m + sqrt(alpha*r) * z)))

whose stationary points are the equations above. At T = 0 it is the energy
per neuron, -m**2/2 - alpha/2 * (r - 1); the spin-glass state's (m = 0)
there is -1/pi - sqrt(2 * alpha / pi).

The phases, and the lines between them:

    T_g(alpha) = 1 + sqrt(alpha): below it a spin-glass state (m = 0, q > 0).
    T_M(alpha): below it a retrieval state (m > 0) exists, as a local minimum.
    T_c(alpha): below it the retrieval state is the global minimum, its free
        energy below the spin-glass state's.
    alpha_c(T): the load beyond which no retrieval state exists at T, the line
        T_M drawn against T; alpha_c(0) = 0.1379, where m jumps from 0.967 to 0.
    alpha_global(T): the load beyond which the retrieval state is not the global
        minimum at T, the line T_c drawn against T; 0.0519 at T = 0, where the
        energies -m**2/2 - alpha/2 * (r - 1) and -1/pi - sqrt(2 * alpha / pi)
        are equal.

Both lines drawn against T rise a little before they fall, an artefact of
replica symmetry (whose spin-glass state has a negative entropy at low T):
alpha_c to 0.13819 at T = 0.0229, alpha_global to 0.05313 at T = 0.0851. Where
a load lies between a line's value at T = 0 and its top, the line is met
twice; T_M and T_c give the upper meeting, and retrieval (or its being the
global minimum) holds between the two.

Every function takes T and alpha as numbers or arrays (broadcast against each
other), T >= 0 and alpha >= 0, and gives floats for numbers and arrays of the
broadcast shape otherwise. Everything is computed by this module with numpy
alone, deterministically.

How it is solved. A solution is followed along the crosstalk noise sigma
rather than in (m, q): for given T and sigma, m is the largest root of
m = integral Dz tanh(beta * (m + sigma * z)), whose right side is increasing and
concave in m for m > 0, so that Newton's method from m = 1 (the stored
picture) falls onto it monotonically; then q and C follow from the same
averages, and the load at which this is a solution is

    alpha(sigma) = sigma**2 * (1 - C)**2 / q.

Along the retrieval branch alpha(sigma) rises from 0 at sigma = 0 (m = 1 at
T = 0, the Curie-Weiss m at T > 0) to a maximum, alpha_c(T), and falls back to
0 where m reaches 0. The retrieval state at alpha is the root on the rising
side, the one that recall from the stored picture reaches as the crosstalk
grows from nothing; the falling side holds the unstable saddles. (A damped
iteration of the equations from m = 1 finds the same state, slowly near
T_M; the tests check that it does.) The spin-glass state is the same with
m = 0, where alpha(sigma) rises monotonically. Roots are found by regula falsi
(the Illinois variant: a bracket kept as in bisection, with superlinear
convergence): the retrieval and spin-glass states' sigma at a given alpha,
the top of the branch where d ln(alpha) / d sigma, differentiated through m,
q and C, is 0, and the lines, in T (T_M, T_c) or in alpha (alpha_global).

The Gaussian averages: where the noise is narrower than the temperature
(sigma <= T) by Gauss-Hermite quadrature of 128 points over z; otherwise the
average is turned around, tanh(beta * x) being the mean of sign(x - t) over
the logistic density beta/2 / cosh(beta * t)**2, so that the Gaussian enters
through erf in closed form and the integral runs over t by the trapezoidal
rule, which converges geometrically for this density. At T = 0 the density is
a point and the averages are closed forms. Either way the averages are good
to some 1e-14.

Completion from a partial cue (completion): at T = 0, with a fraction f of
the neurons held on the picture and the others starting at 0, a free neuron
sees the signal s = f + (1 - f) * m and a Gaussian crosstalk sigma, where m
is the overlap on the free neurons; the free neurons' answer to the
crosstalk, U = sqrt(2/pi) / sigma * exp(-s**2 / (2 * sigma**2)), widens it:

    m = erf(s / (sqrt(2) * sigma)),   sigma**2 = alpha / (1 - (1 - f) * U)**2

At f = 0 these are the T = 0 equations above (C = U), with alpha_c(0) = 0.138.

The continuous network (softmax_weight, softmax_overlap, softmax_settled,
softmax_nearest, softmax_capacity) is another model: a state xi of N real
values is replaced at once by X softmax(beta X^T xi), the columns of X being
the K stored pictures, with the energy -(1/beta) ln sum exp(beta x . xi) +
xi . xi / 2. For K random pictures and a +1/-1 cue of overlap m0 with one of
them, with b = beta * N, the presented picture's weight after one step is

    p = e^(b m0) / (e^(b m0) + (K - 1) e^(b**2 / 2N)),

the others' dot products with the cue taken as Gaussian (their mean
exponential standing for each), and the raw overlap x . xi / N after it

    m1 = p + (1 - p) b m0 / N,

the others' weights leaning toward those that overlap the cue. Iterated,
m -> w(m) + (1 - w(m)) b m / N with w(m) = 1 / (1 + (K - 1) e^(b**2/2N - b m)),
the overlap settles either near 1 (retrieval) or near 1/K (the average of all
the pictures). Where beta is large the softmax picks the stored picture nearest
the cue, and how many pictures a network holds is counted by the chance that
no other lies as near the cue as the own one: exponential in N.
"""

import collections
import math

import numpy as np

__all__ = ["State", "solve", "spin_glass", "free_energy", "T_g", "T_M", "T_c", "alpha_c",
           "alpha_global", "completion", "softmax_weight", "softmax_overlap", "softmax_settled",
           "softmax_nearest", "softmax_capacity"]


class State(collections.namedtuple("State", "m q r C f")):
    """A replica-symmetric solution, as given by solve and spin_glass: the
    overlap m with the stored picture, the order parameter q, its conjugate r
    (alpha * r is the variance of the crosstalk field), C = (1 - q) / T (finite at
    T = 0, where q = 1) and the free energy per neuron f. Each is a float for
    numbers given, an array for arrays."""

    __slots__ = ()


# ---- Gaussian averages -------------------------------------------------------

_SQRT2 = math.sqrt(2.0)
_SQRT_2_PI = math.sqrt(2.0 / math.pi)  # where the retrieval branch ends at T = 0, and before at T > 0

# Gauss-Hermite nodes and weights for the standard Gaussian measure.
_Z, _ZW = np.polynomial.hermite_e.hermegauss(128)
_ZW = _ZW / math.sqrt(2.0 * math.pi)

# The logistic density 1/2 / cosh(u)**2 on a trapezoidal grid: spacing 0.25
# makes the rule's error about exp(-pi**2 / 0.25) times the growth of erf off
# the real line (below exp(pi**2 / 8) where sigma > T), and the density's tail past
# |u| = 18 is below 1e-15. The weights are scaled to sum to 1.
_U = np.linspace(-18.0, 18.0, 145)
_UW = 0.5 / np.cosh(_U) ** 2
_UW = _UW / _UW.sum()


def _erf_table(width=0.5, top=6.0, degree=13):
    """erf on [0, top) by polynomials of the given degree on pieces of the given
    width, fitted at Chebyshev points to math.erf and written in the powers of
    the piece's own variable v in [-1, 1]; past top erf is 1 to 1e-16."""
    cheb = np.polynomial.chebyshev
    pieces = int(round(top / width))
    table = np.zeros((degree + 1, pieces + 1))
    nodes = np.cos(np.pi * (np.arange(4 * degree) + 0.5) / (4 * degree))
    for piece in range(pieces):
        centre = (piece + 0.5) * width
        values = np.array([math.erf(centre + width / 2 * v) for v in nodes])
        table[:, piece] = cheb.cheb2poly(cheb.chebfit(nodes, values, degree))
    table[0, pieces] = 1.0
    return width, pieces, table


_ERF_WIDTH, _ERF_PIECES, _ERF_TABLE = _erf_table()


def _erf(x):
    """erf of an array, to some 1e-15."""
    a = np.abs(x)
    a = np.where(a < _ERF_PIECES * _ERF_WIDTH, a, _ERF_PIECES * _ERF_WIDTH)  # inf and nan too
    piece = np.minimum((a * (1.0 / _ERF_WIDTH)).astype(np.intp), _ERF_PIECES)
    v = (a - (piece + 0.5) * _ERF_WIDTH) * (2.0 / _ERF_WIDTH)
    v = np.where(piece == _ERF_PIECES, 0.0, v)
    total = _ERF_TABLE[-1].take(piece)
    for row in _ERF_TABLE[-2::-1]:
        total *= v
        total += row.take(piece)
    return np.copysign(total, x)


def _averages(T, m, s, slopes=False):
    """The Gaussian averages over z at temperatures T, overlaps m >= 0 and
    crosstalk noises s >= 0 (1-d arrays of one length), with x = m + s * z:
    M = <tanh(x/T)>, K = <1/cosh(x/T)**2> / T, Q = <tanh(x/T)**2> and
    L = T * <ln(2 cosh(x/T))>, with their T = 0 limits <sign x>, twice the
    density of x at 0, 1 and <|x|>. With slopes, also dK/dm and dK/ds
    (0 otherwise); dM/dm = K and dM/ds = s * dK/dm."""
    n = len(m)
    M, K, Q, L = (np.empty(n) for _ in range(4))
    K_m, K_s = np.zeros(n), np.zeros(n)
    zero = T == 0
    narrow = ~zero & (s <= T)
    wide = ~zero & ~narrow
    if narrow.any():
        t = T[narrow]
        a = (m[narrow, None] + s[narrow, None] * _Z) / t[:, None]
        e = np.exp(-2.0 * np.abs(a))
        th = np.copysign((1.0 - e) / (1.0 + e), a)
        sech2 = 4.0 * e / (1.0 + e) ** 2
        M[narrow] = th @ _ZW
        K[narrow] = (sech2 @ _ZW) / t
        Q[narrow] = (th * th) @ _ZW
        L[narrow] = ((np.abs(a) + np.log1p(e)) @ _ZW) * t
        if slopes:
            g = sech2 * th
            K_m[narrow] = -2.0 * (g @ _ZW) / (t * t)
            K_s[narrow] = -2.0 * ((g * _Z) @ _ZW) / (t * t)
    for rows, nodes, weights in ((wide, _U, _UW), (zero, _POINT, _ONE)):
        if not rows.any():
            continue
        ss = s[rows]
        with np.errstate(divide="ignore", invalid="ignore"):
            mu = m[rows, None] - nodes * T[rows, None]
            w = mu / (_SQRT2 * ss[:, None])
            e = np.exp(-w * w)
            erf = _erf(w)
            M[rows] = erf @ weights
            K[rows] = _SQRT_2_PI * (e @ weights) / ss
            L[rows] = (mu * erf + _SQRT_2_PI * ss[:, None] * e) @ weights
            if slopes:
                mue = mu * e
                K_m[rows] = -_SQRT_2_PI * (mue @ weights) / ss**3
                K_s[rows] = -K[rows] / ss + _SQRT_2_PI * ((mue * mu) @ weights) / ss**4
        Q[rows] = 1.0 - T[rows] * K[rows]
        # No noise at T = 0: x = m.
        still = rows & (s == 0)
        if still.any():
            M[still] = np.sign(m[still])
            K[still] = np.where(m[still] > 0, 0.0, np.inf)
            Q[still] = M[still] ** 2
            L[still] = m[still]
            K_m[still] = K_s[still] = 0.0
    return M, K, Q, L, K_m, K_s


_POINT, _ONE = np.zeros(1), np.ones(1)


# ---- one-dimensional searches ------------------------------------------------


def _close(lo, hi, tolerance):
    return np.abs(hi - lo) <= tolerance * np.maximum(np.abs(lo), np.abs(hi))


def _regula_falsi(F, lo, hi, F_lo, F_hi, tolerance=1e-15, limit=300):
    """The roots of F in the brackets [lo, hi], elementwise, where F_lo < 0 <= F_hi
    (hi may lie below lo; an end's value may be -inf or inf where F has no
    finite value, or should not be computed), by regula falsi with the Illinois
    rule: the value at an end kept twice in a row is halved. Where the secant
    would leave the bracket it bisects. F(x, rows) gives the values at the
    points x of the rows (a boolean mask) or a pair of those values and a mask
    of the rows that are to end at x at once. Returns, for each row, the end of
    the bracket where F >= 0 once the bracket is narrower than tolerance
    (relative) or F is 0 there, or the point where the row ended."""
    lo, hi, F_lo, F_hi = (np.array(v, dtype=float) for v in
                          np.broadcast_arrays(lo, hi, F_lo, F_hi))
    kept = np.zeros(lo.shape, dtype=np.int8)  # the end kept last: -1 lo, 1 hi
    active = (F_hi != 0) & ~_close(lo, hi, tolerance)
    for _ in range(limit):
        idx = np.flatnonzero(active)
        if idx.size == 0:
            break
        a, b, fa, fb = lo[idx], hi[idx], F_lo[idx], F_hi[idx]
        with np.errstate(invalid="ignore", divide="ignore"):
            x = b - fb * (b - a) / (fb - fa)
            inside = (x - a) * (x - b) < 0
        x = np.where(inside, x, 0.5 * (a + b))
        got = F(x, active.copy())
        fx, ended = got if isinstance(got, tuple) else (got, None)
        below = fx < 0
        k = kept[idx]
        F_lo[idx] = np.where(below, fx, np.where(k == -1, fa * 0.5, fa))
        F_hi[idx] = np.where(below, np.where(k == 1, fb * 0.5, fb), fx)
        lo[idx] = np.where(below, x, a)
        hi[idx] = np.where(below, b, x)
        kept[idx] = np.where(below, 1, -1)
        done = (fx == 0) | _close(lo[idx], hi[idx], tolerance)
        if ended is not None:
            hi[idx[ended]] = x[ended]
            done |= ended
        active[idx[done]] = False
    return hi


# ---- branches along the crosstalk noise ----------------------------------------


def _branch(T, s, retrieval, start=None, slope=False):
    """The solutions at temperatures T and crosstalk noises s (1-d arrays):
    m (the largest root of m = <tanh((m + s z)/T)> on the retrieval branch, 0
    where it has none and on the other branch), the averages K = C, Q = q and
    L there, the load alpha at which they solve the equations, and with slope
    d ln(alpha) / ds along the branch (else None). Newton's method for m starts
    from start (the overlap at a smaller noise, which lies above the root),
    else from 1."""
    n = len(s)
    m = np.zeros(n)
    at_m = _averages(T, m, s, slopes=slope)
    if retrieval:
        # A positive root exists where the slope at m = 0 exceeds 1; then
        # m - <tanh> is convex for m > 0 and Newton falls onto it from above.
        live = at_m[1] > 1
        m[live] = 1.0 if start is None else start[live]
        for _ in range(100):
            idx = np.flatnonzero(live)
            if idx.size == 0:
                break
            values = _averages(T[idx], m[idx], s[idx], slopes=slope)
            M, K = values[:2]
            step = (M - m[idx]) / (1.0 - K)
            new = np.maximum(m[idx] + step, 0.0)
            moved = new < m[idx]
            # The averages of a row that ends are those at its last m, which
            # the last step moves by 1e-15 at most.
            ended = ~moved | (-step <= 1e-15 * new)
            for part, value in zip(at_m, values):
                part[idx[ended]] = value[ended]
            m[idx[moved]] = new[moved]
            live[idx[ended]] = False
        if live.any():
            for part, value in zip(at_m, _averages(T[live], m[live], s[live], slopes=slope)):
                part[live] = value
    M, K, Q, L, K_m, K_s = at_m
    with np.errstate(divide="ignore", invalid="ignore"):
        alpha = np.where(s > 0, s * s * (1.0 - K) ** 2 / Q, 0.0)
        D = None
        if slope:
            dK = K_m * s * K_m / (1.0 - K) + K_s  # dm/ds = s * K_m / (1 - K)
            D = 2.0 / s - 2.0 * dK / (1.0 - K) + T * dK / Q
    return m, K, Q, L, alpha, D


def _capacity(T, stop=None):
    """The top of the retrieval branch at temperatures T < 1 (a 1-d array),
    where d alpha / ds = 0 for the noise s in (0, s0), s0 <= sqrt(2/pi) being
    where m reaches 0: returns the noise, alpha and m there. With stop (an
    array like T), a row's search ends at the first point where
    alpha >= stop, which is returned instead."""
    m_lo = np.ones_like(T)

    def F(s, rows):
        idx = np.flatnonzero(rows)
        m, _, _, _, alpha, D = _branch(T[idx], s, True, m_lo[idx], slope=True)
        none = m == 0  # past s0
        left = ~none & (D > 0)  # left of the top: Newton starts from here on
        m_lo[idx[left]] = m[left]
        ended = None if stop is None else ~none & (alpha >= stop[idx])
        return np.where(none, np.inf, -D), ended

    s = _regula_falsi(F, np.zeros_like(T), np.full(T.shape, _SQRT_2_PI), -np.inf, np.inf,
                      tolerance=1e-13)
    m, _, _, _, alpha, _ = _branch(T, s, True)
    return s, alpha, m


def _free_energy(T, alpha, m, s, K, Q, L):
    """f from the averages of a solution (see the module's text); at alpha = 0
    the terms in alpha vanish (also where C = 1, the spin-glass limit)."""
    with np.errstate(divide="ignore", invalid="ignore"):
        loaded = alpha * T / 2 * np.log1p(-K) - alpha / 2 * Q / (1.0 - K)
    loaded = np.where(alpha > 0, loaded, 0.0)
    return alpha / 2 + m * m / 2 + loaded + s * s * K / 2 - L


def _state(T, alpha, m, s, K, Q, L):
    """m, q, r, C, f of a solution from its averages."""
    with np.errstate(divide="ignore", invalid="ignore"):
        r = np.where(alpha > 0, s * s / alpha, np.where(Q > 0, Q / (1.0 - K) ** 2, 0.0))
    return [m, Q, r, K, _free_energy(T, alpha, m, s, K, Q, L)]


def _spin_glass(T, alpha):
    """The m = 0 solutions at 1-d arrays T, alpha: the spin-glass state with
    q > 0 below T_g, the paramagnet (q = 0) above."""
    s = np.zeros_like(T)
    rows = ~((T >= 1) & (alpha <= (T - 1) ** 2))
    if rows.any():
        t, a = T[rows], alpha[rows]

        # Along the noise, alpha rises from 0 at s0, where C = 1 (below T = 1),
        # or from (T - 1)**2 at s = 0 (above), and stays above
        # (s - sqrt(2/pi))**2. Below s0 C > 1: no solution.
        def F(x, live):
            _, K, _, _, value, _ = _branch(t[live], x, False)
            return np.where(K < 1, value - a[live], -np.inf)

        s[rows] = _regula_falsi(F, np.zeros_like(t), np.sqrt(a) + _SQRT_2_PI,
                                np.where(t < 1, -np.inf, (t - 1) ** 2 - a), np.inf)
    m, K, Q, L, _, _ = _branch(T, s, False)
    K[(T < 1) & (alpha == 0)] = 1.0  # there by definition of s0: r is inf
    return _state(T, alpha, m, s, K, Q, L)


def _retrieval_noise(T, alpha):
    """The crosstalk noise of the retrieval state at 1-d arrays T < 1, alpha > 0:
    the root of alpha(s) = alpha on the rising side of the branch; nan where
    alpha is above the branch's top (within rounding: alpha given as
    alpha_c(T) finds the top)."""
    s_top, a_top, _ = _capacity(T, stop=alpha)
    s = np.full(T.shape, np.nan)
    rows = a_top >= alpha * (1 - 1e-12)
    if rows.any():
        t, a = T[rows], alpha[rows]
        m_lo = np.ones_like(t)

        def F(x, live):
            idx = np.flatnonzero(live)
            m, _, _, _, value, _ = _branch(t[idx], x, True, m_lo[idx])
            below = value < a[idx]
            m_lo[idx[below]] = m[below]
            return value - a[idx]

        s[rows] = _regula_falsi(F, np.zeros_like(t), s_top[rows], -a,
                                np.maximum(a_top[rows] - a, 0.0))
    return s


def _retrieval(T, alpha):
    """The state reached from the stored picture at 1-d arrays T, alpha: the
    retrieval state where one exists (m > 0), the m = 0 state elsewhere."""
    s = np.full(T.shape, np.nan)
    s[(T < 1) & (alpha == 0)] = 0.0  # the Curie-Weiss state, no crosstalk
    rows = (T < 1) & (alpha > 0)
    if rows.any():
        s[rows] = _retrieval_noise(T[rows], alpha[rows])
    found = ~np.isnan(s)
    out = [np.zeros_like(T) for _ in range(5)]
    if found.any():
        m, K, Q, L, _, _ = _branch(T[found], s[found], True)
        for part, value in zip(out, _state(T[found], alpha[found], m, s[found], K, Q, L)):
            part[found] = value
    if not found.all():
        for part, value in zip(out, _spin_glass(T[~found], alpha[~found])):
            part[~found] = value
    return out


def _gap(T, alpha):
    """The spin-glass state's free energy less the retrieval state's: > 0 where
    retrieval is the global minimum; -inf where there is no retrieval state."""
    retrieval = _retrieval(T, alpha)
    return np.where(retrieval[0] > 0, _spin_glass(T, alpha)[4] - retrieval[4], -np.inf)


# ---- the public functions ----------------------------------------------------


def _inputs(*values):
    """Numbers or arrays as 1-d float arrays of their broadcast shape, and that
    shape (None for numbers alone)."""
    arrays = np.broadcast_arrays(*(np.asarray(v, dtype=float) for v in values))
    scalar = all(np.ndim(v) == 0 for v in values)
    return [a.ravel().copy() for a in arrays], (None if scalar else arrays[0].shape)


def _outputs(shape, arrays):
    if shape is None:
        return [float(a[0]) for a in arrays]
    return [a.reshape(shape) for a in arrays]


def _check(name, values):
    bad = values[~(np.isfinite(values) & (values >= 0))]
    if bad.size:
        raise ValueError(f"{name} must be finite and at least 0, not {bad[0]}")


def _temperatures(T):
    (T,), shape = _inputs(T)
    _check("T", T)
    return T, shape


def _loads(alpha):
    (alpha,), shape = _inputs(alpha)
    _check("alpha", alpha)
    return alpha, shape


def solve(T, alpha):
    """The state that recall from a stored picture reaches at temperature T and
    load alpha = K/N: the retrieval solution (m > 0) where one exists, on the
    branch that starts from m = 1 as the crosstalk noise grows from nothing;
    elsewhere the m = 0 solution (the spin-glass state below T_g(alpha), the
    paramagnet above it). T and alpha are numbers or arrays (broadcast), at
    least 0. Returns a State of (m, q, r, C, f): floats for numbers, arrays of
    the broadcast shape for arrays.

    At alpha = 0 this is the Curie-Weiss magnet: m = tanh(m / T), m = 1 at
    T = 0, m = 0 from T = 1 on. See the module's text for the equations and
    the method."""
    (T, alpha), shape = _inputs(T, alpha)
    _check("T", T)
    _check("alpha", alpha)
    return State(*_outputs(shape, _retrieval(T, alpha)))


def spin_glass(T, alpha):
    """The m = 0 solution at temperature T and load alpha (numbers or arrays,
    at least 0): the spin-glass state (q > 0) below T_g(alpha) = 1 + sqrt(alpha),
    the paramagnet (q = 0, r = 0) above. At alpha = 0 and T < 1 it is the limit
    alpha -> 0 of the spin-glass state, whose r grows without bound (r is
    then inf). Returns a State of (m, q, r, C, f), m = 0."""
    (T, alpha), shape = _inputs(T, alpha)
    _check("T", T)
    _check("alpha", alpha)
    return State(*_outputs(shape, _spin_glass(T, alpha)))


def free_energy(T, alpha, state="retrieval"):
    """The free energy per neuron f at temperature T and load alpha (numbers or
    arrays, at least 0) of the state "retrieval" (solve's: the retrieval state
    where one exists, the m = 0 state elsewhere) or "spin glass" (spin_glass's):

        f = alpha/2 + m**2/2 + alpha*T/2 * ln(1 - C) - alpha/2 * q / (1 - C)
            + alpha * r * C / 2 - T * integral Dz ln(2 cosh((m + sqrt(alpha*r) * z) / T))

    with C = (1 - q) / T; at T = 0 the energy per neuron, -m**2/2 - alpha/2 * (r - 1),
    which for the spin-glass state is -1/pi - sqrt(2 * alpha / pi). The constant
    alpha/2 comes from the Hebbian weights' empty diagonal. T_c is where the
    two states' f are equal."""
    if state == "retrieval":
        return solve(T, alpha).f
    if state == "spin glass":
        return spin_glass(T, alpha).f
    raise ValueError(f"state must be 'retrieval' or 'spin glass', not {state!r}")


def T_g(alpha):
    """The spin-glass line 1 + sqrt(alpha): below it a spin-glass state exists.
    alpha is a number or an array, at least 0."""
    alpha, shape = _loads(alpha)
    return _outputs(shape, [1.0 + np.sqrt(alpha)])[0]


def _alpha_c(T):
    top = np.zeros_like(T)
    cold = T < 1
    if cold.any():
        top[cold] = _capacity(T[cold])[1]
    return top


def alpha_c(T):
    """The storage capacity at temperature T (a number or an array, at least
    0): the largest load at which a retrieval state exists, the top of the
    retrieval branch along the crosstalk noise, where d alpha / d sigma = 0
    (found by regula falsi); 0 from T = 1 on. The line T_M drawn against T:
    alpha_c(0) = 0.1379, where solve gives m = 0.967 (and m = 0 just above);
    it rises a little to 0.1382 at T = 0.023 before it falls, an artefact of
    replica symmetry."""
    T, shape = _temperatures(T)
    return _outputs(shape, [_alpha_c(T)])[0]


# The temperatures of the tops of the two lines drawn against T, found once
# with this module by golden-section search over alpha_c(T) and
# alpha_global(T) (the tests check that they are the tops); the loads there
# are computed at first need. Past a top's load a line has no point; below
# it, the line's upper branch lies above the top's temperature.
_CAPACITY_TOP_T = 0.0228735446
_GLOBAL_TOP_T = 0.0850640
_tops = {}


def _top(name):
    if name not in _tops:
        T = np.array([_CAPACITY_TOP_T if name == "capacity" else _GLOBAL_TOP_T])
        _tops[name] = float((_alpha_c(T) if name == "capacity" else _alpha_global(T))[0])
    return _tops[name]


def T_M(alpha):
    """The highest temperature at which a retrieval state exists at load alpha
    (a number or an array, at least 0): where alpha_c(T) = alpha, found by
    regula falsi in T above the top of alpha_c. 1 at alpha = 0, falling to
    0.0458 at alpha_c(0) = 0.1379 and to 0.0229 at the highest capacity,
    0.13819, past which it is nan. Between those two loads a retrieval state
    exists only above a lower temperature too, which alpha_c draws."""
    alpha, shape = _loads(alpha)
    out = np.full(alpha.shape, np.nan)
    out[alpha == 0] = 1.0
    rows = np.flatnonzero((alpha > 0) & (alpha < _top("capacity")))
    if rows.size:
        a = alpha[rows]
        lo = np.full(a.shape, _CAPACITY_TOP_T)
        out[rows] = _regula_falsi(lambda t, live: a[live] - _alpha_c(t), lo, np.ones_like(a),
                                  a - _top("capacity"), a, tolerance=1e-13)
    return _outputs(shape, [out])[0]


def T_c(alpha):
    """The temperature below which the retrieval state is the global minimum of
    the free energy at load alpha (a number or an array, at least 0): where its
    free energy equals the spin-glass state's, found by regula falsi in T. 1 at
    alpha = 0, falling to 0.169 at alpha = 0.0519, where the energies at T = 0
    are equal, and to 0.085 at the line's largest load, 0.05313, past which it
    is nan. Between those two loads the retrieval state is the global minimum
    only above a lower temperature too (replica symmetry's spin-glass state has
    a negative entropy at low T), which alpha_global draws: the line meets
    T = 0 at alpha = 0.0519 on that lower branch."""
    alpha, shape = _loads(alpha)
    out = np.full(alpha.shape, np.nan)
    out[alpha == 0] = 1.0
    rows = np.flatnonzero((alpha > 0) & (alpha < _top("global")))
    if rows.size:
        a = alpha[rows]
        # The lower end: T = 0 where the retrieval state wins there, else the
        # top's temperature, above which the line falls.
        lo = np.zeros_like(a)
        gap = _gap(lo, a)
        high = ~(gap > 0)
        if high.any():
            lo[high] = _GLOBAL_TOP_T
            gap[high] = _gap(lo[high], a[high])
        ok = gap > 0
        if ok.any():
            a = a[ok]
            # Above T_M the gap is -inf: the upper end is T = 1.
            out[rows[ok]] = _regula_falsi(lambda t, live: _gap(t, a[live]), np.ones_like(a),
                                          lo[ok], -np.inf, gap[ok], tolerance=1e-13)
    return _outputs(shape, [out])[0]


def _alpha_global(T):
    out = np.zeros_like(T)
    rows = np.flatnonzero(T < 1)
    if rows.size:
        t = T[rows]
        out[rows] = _regula_falsi(lambda a, live: _gap(t[live], a), _alpha_c(t), np.zeros_like(t),
                                  -np.inf, np.inf, tolerance=1e-13)
    return out


def alpha_global(T):
    """The load below which the retrieval state is the global minimum at
    temperature T (a number or an array, at least 0): where its free energy
    equals the spin-glass state's, found by regula falsi in alpha below
    alpha_c(T); 0 from T = 1 on. The line T_c drawn against T, whole: 0.0519
    at T = 0, rising to 0.05313 at T = 0.085, then falling."""
    T, shape = _temperatures(T)
    return _outputs(shape, [_alpha_global(T)])[0]


# ---- completion from a partial cue ---------------------------------------------

_TWO_SQRT_PI = 2.0 / math.sqrt(math.pi)


def _cue_balance(y, alpha, f):
    """s - sqrt(2) * y * sigma at y = s / (sqrt(2) * sigma) (arrays of one shape),
    sigma = sqrt(alpha) + (1 - f) * sqrt(2/pi) * exp(-y**2) being the noise
    equation with its denominator multiplied out: > 0 where the iteration of
    completion's text moves y up, its roots the fixed points."""
    return (f + (1.0 - f) * _erf(y) - _SQRT2 * np.sqrt(alpha) * y
            - (1.0 - f) * _TWO_SQRT_PI * y * np.exp(-y * y))


def _completion(alpha, f):
    """The smallest root y >= 0 of _cue_balance at 1-d arrays alpha, f (inf where
    it has none), and m = erf(y)."""
    y = np.zeros_like(alpha)
    at_one = _cue_balance(np.ones_like(alpha), alpha, f)
    # The balance F has F(0) = f, F' = 4 (1 - f) / sqrt(pi) * y**2 * exp(-y**2)
    # - sqrt(2 alpha), and F'' = 8 (1 - f) / sqrt(pi) * y (1 - y**2) exp(-y**2):
    # convex on [0, 1], concave beyond. Where F(1) <= 0 the root is in [0, 1];
    # else in [0, 1] only if F dips to 0 or below at its minimum there, where
    # F' = 0; else it is the one root beyond 1, below sqrt(2 / alpha) where
    # F <= 1 - sqrt(2 alpha) * y = -1, and there is none at alpha = 0.
    right = np.where(at_one <= 0, 1.0, np.inf)
    dips = np.flatnonzero((at_one > 0) & (f > 0) & (f < 1) & (alpha > 0))
    if dips.size:
        a, g = alpha[dips], f[dips]
        slope = 4.0 * (1.0 - g) / math.sqrt(math.pi * math.e) - np.sqrt(2.0 * a)
        low = np.ones_like(a)
        turns = slope > 0  # F' rises from -sqrt(2 alpha) at 0 to this at 1
        if turns.any():
            A, G = a[turns], g[turns]
            low[turns] = _regula_falsi(
                lambda x, live: (4.0 * (1.0 - G[live]) / math.sqrt(math.pi) * x * x
                                 * np.exp(-x * x) - np.sqrt(2.0 * A[live])),
                np.zeros_like(A), np.ones_like(A), -np.sqrt(2.0 * A), slope[turns])
        at_low = _cue_balance(low, a, g)
        right[dips] = np.where(at_low <= 0, low, np.inf)
    far = np.isinf(right) & (alpha > 0)
    right[far] = np.sqrt(2.0 / alpha[far])
    rows = (f > 0) & np.isfinite(right)
    at_right = _cue_balance(right[rows], alpha[rows], f[rows])
    y[rows] = right[rows]
    # The right end is the root where F is 0 there (f = 1, or a tangent).
    inner = np.flatnonzero(rows)[at_right < 0]
    if inner.size:
        a, g = alpha[inner], f[inner]
        left = np.where(right[inner] > 1, 1.0, 0.0)
        y[inner] = _regula_falsi(lambda x, live: _cue_balance(x, a[live], g[live]),
                                 right[inner], left, at_right[at_right < 0],
                                 _cue_balance(left, a, g))
    y[(f > 0) & np.isinf(right)] = np.inf
    return y, np.where(y > 0, _erf(y), 0.0)


def completion(alpha, known):
    """The overlap m on the free neurons that a partial cue holds at T = 0 under
    Hebb's rule, at load alpha and with the fraction known of the neurons known
    and held (pat2d-sweep's known / 100), the free ones starting at 0: the
    fixed point of

        s = known + (1 - known) * m,   sigma**2 = alpha / (1 - (1 - known) * U)**2,
        U = sqrt(2/pi) / sigma * exp(-s**2 / (2 * sigma**2)),   m = erf(s / (sqrt(2) * sigma))

    that the iteration in m from m = 0 reaches. alpha and known are numbers or
    arrays (broadcast), alpha at least 0 and known from 0 to 1; returns a
    float for numbers, an array of the broadcast shape for arrays.

    The iteration is made monotone by writing the noise equation as sigma =
    sqrt(alpha) + (1 - known) * U * sigma, each step taking sigma and U from
    the last: then y = s / (sqrt(2) * sigma) maps to a larger y when larger,
    so that from m = 0 it climbs to the smallest fixed point and no further,
    without damping. (Taking sigma from the last U in the first form instead
    overshoots and falls into other fixed points, or cycles.) That fixed point
    is found directly, as the smallest root in y of the equations, by regula
    falsi in a bracket that holds no other root. There is always one for
    alpha > 0 and known > 0; at alpha = 0 there is none, y grows without
    bound and m is 1; with known = 0 the iteration stays at m = 0. The
    root is a smooth function of both except where the cue just
    carries retrieval: there, as known grows, the lower fixed point meets the
    middle one and vanishes, and m jumps to the retrieval branch (at alpha =
    0.1 from 0.58 to 0.998 at known = 0.158). For small cues m = known *
    sqrt(2 / (pi * alpha)) to first order.

    This is the equilibrium that the cue holds, not the path to it: a
    recall's order of updates and its finite size do not enter. Where
    retrieval is marginal, at the cues that leave it on its lower fixed
    point (known <= 0.3 at alpha >= 0.14), it lies below the measured
    overlaps, by 0.06 to 0.37 at 32 x 32; where the cue carries retrieval
    it agrees with them to within 0.015."""
    (alpha, known), shape = _inputs(alpha, known)
    _check("alpha", alpha)
    bad = known[~(np.isfinite(known) & (known >= 0) & (known <= 1))]
    if bad.size:
        raise ValueError(f"known must be finite and from 0 to 1, not {bad[0]}")
    return _outputs(shape, [_completion(alpha, known)[1]])[0]


# ---- the continuous network with a softmax over the pictures --------------------


def _whole(name, values, least):
    bad = values[~(np.isfinite(values) & (values >= least) & (values == np.floor(values)))]
    if bad.size:
        raise ValueError(f"{name} must be a whole number of at least {least}, not {bad[0]}")


def _softmax_inputs(b, K, N, m0):
    """b, K, N, m0 as 1-d arrays of their broadcast shape, checked, and that shape."""
    (b, K, N, m0), shape = _inputs(b, K, N, m0)
    _check("b", b)
    _whole("K", K, 1)
    _whole("N", N, 1)
    bad = b[~(b < N)]
    if bad.size:
        raise ValueError(f"b must be below N (beta = b / N below 1), not {bad[0]}")
    bad = m0[~(np.isfinite(m0) & (m0 >= -1) & (m0 <= 1))]
    if bad.size:
        raise ValueError(f"m0 must be finite and from -1 to 1, not {bad[0]}")
    return b, K, N, m0, shape


def _softmax_exponent(b, K, N, m):
    """ln((K - 1) e^(b**2/2N - b m)), the log of the other pictures' weight over
    the presented picture's; -inf at K = 1."""
    with np.errstate(divide="ignore"):
        return np.log(K - 1.0) + b * b / (2.0 * N) - b * m


def _softmax_share(z):
    """1 / (1 + e^z) and its complement e^z / (1 + e^z), without overflow."""
    return np.exp(-np.logaddexp(0.0, z)), np.exp(-np.logaddexp(0.0, -z))


def _softmax_map(m, b, K, N):
    """One step of the raw overlap: w + (1 - w) b m / N, w the presented
    picture's weight at overlap m."""
    w, rest = _softmax_share(_softmax_exponent(b, K, N, m))
    return w + rest * (b / N) * m


def _softmax_gap(m, b, K, N):
    """The map less m, written w (1 - beta m) - (1 - beta) m, and its slope."""
    beta = b / N
    w, rest = _softmax_share(_softmax_exponent(b, K, N, m))
    gap = w * (1.0 - beta * m) - (1.0 - beta) * m
    slope = b * w * rest * (1.0 - beta * m) - beta * w - (1.0 - beta)
    return gap, slope


def _softmax_bend(m, b, K, N):
    """(1 - 2 w)(1 - beta m) - 2 / N, whose sign is that of the gap's second
    derivative: decreasing in m where positive, so it has one root at most."""
    w, rest = _softmax_share(_softmax_exponent(b, K, N, m))
    return (rest - w) * (1.0 - b / N * m) - 2.0 / N


def _softmax_root(F, lo, hi, b, K, N):
    """The root in [lo, hi] of F(m, b, K, N), elementwise, where F changes sign
    once there (F(lo) and F(hi) of opposite signs, or one of them 0)."""
    F_lo, F_hi = F(lo, b, K, N), F(hi, b, K, N)
    sign = np.where(F_lo <= 0, 1.0, -1.0)
    F_lo, F_hi = sign * F_lo, sign * F_hi
    root = lo.copy()
    rows = F_lo < 0
    if rows.any():
        s, b, K, N = sign[rows], b[rows], K[rows], N[rows]
        root[rows] = _regula_falsi(lambda x, live: s[live] * F(x, b[live], K[live], N[live]),
                                   lo[rows], hi[rows], F_lo[rows], F_hi[rows], tolerance=1e-15)
    return root


def _softmax_settled(b, K, N, m0):
    """The fixed point of _softmax_map that its iteration from m0 reaches, at
    1-d arrays. The map rises with m (beta < 1), so the iteration moves
    monotonically to the nearest fixed point in the direction of its first
    step. The map less m has one inflection at most (_softmax_bend), so it is
    convex, then concave, and at most two of its roots lie on either side;
    its minimum on the convex side and maximum on the concave side cut
    [-1, 1] into four pieces, each monotone with one root at most. The map
    takes [-1, 1] into itself, the gap being > 0 at -1 and <= 0 at 1."""
    n = b.size
    lo, hi = np.full(n, -1.0), np.ones(n)
    # The inflection: -1 where the gap is concave throughout, 1 where convex.
    bend_lo, bend_hi = _softmax_bend(lo, b, K, N), _softmax_bend(hi, b, K, N)
    turn = np.where(bend_lo <= 0, -1.0, 1.0)
    rows = (bend_lo > 0) & (bend_hi < 0)
    if rows.any():
        turn[rows] = _softmax_root(_softmax_bend, lo[rows], hi[rows], b[rows], K[rows], N[rows])
    # The slope rises on [-1, turn] and falls on [turn, 1]: the gap's minimum
    # on the one and its maximum on the other, at an end where the slope
    # keeps its sign (the right end where the gap falls, then rises).
    def slope(m, b, K, N):
        return _softmax_gap(m, b, K, N)[1]

    cuts = [lo]
    for left, right, falls_then_rises in ((lo, turn, True), (turn, hi, False)):
        s_left, s_right = slope(left, b, K, N), slope(right, b, K, N)
        cut = np.where((s_left < 0) == falls_then_rises, right, left)
        rows = (s_left < 0) != (s_right < 0)
        if rows.any():
            cut[rows] = _softmax_root(slope, left[rows], right[rows], b[rows], K[rows], N[rows])
        cuts += [cut, right]
    # The roots, one at most in each monotone piece; nan where there is none.
    roots = np.full((4, n), np.nan)
    for i in range(4):
        left, right = cuts[i], cuts[i + 1]
        g_left, g_right = _softmax_gap(left, b, K, N)[0], _softmax_gap(right, b, K, N)[0]
        rows = (right >= left) & (np.sign(g_left) * np.sign(g_right) <= 0)
        if rows.any():
            roots[i, rows] = _softmax_root(lambda m, b, K, N: _softmax_gap(m, b, K, N)[0],
                                           left[rows], right[rows], b[rows], K[rows], N[rows])
    start = _softmax_gap(m0, b, K, N)[0]
    with np.errstate(invalid="ignore"):
        below = np.where(roots <= m0, roots, -np.inf).max(axis=0)
        above = np.where(roots >= m0, roots, np.inf).min(axis=0)
    return np.where(start == 0, m0, np.where(start < 0, below, above))


def softmax_weight(b, K, N, m0=1.0):
    """The weight that the continuous network's first step gives the presented
    picture: its share p of the softmax over K random +1/-1 pictures of N
    cells, from a cue of overlap m0 with it (1: the picture itself),

        p = e^(b m0) / (e^(b m0) + (K - 1) e^(b**2 / 2N)),   b = beta * N.

    The other pictures' dot products with a +1/-1 cue are sums of N random
    signs, so beta times each is about Gaussian with variance b**2 / N, and
    the mean of its exponential, e^(b**2 / 2N), stands for each of them (the
    annealed average, good while the sum over K - 1 of them is dominated by
    its typical terms: b well below sqrt(2 N ln(K - 1))). b, K, N and m0 are
    numbers or arrays (broadcast): 0 <= b < N, K and N whole numbers of at
    least 1, m0 from -1 to 1. Returns a float for numbers, an array of the
    broadcast shape otherwise; no exponential overflows."""
    b, K, N, m0, shape = _softmax_inputs(b, K, N, m0)
    return _outputs(shape, [_softmax_share(_softmax_exponent(b, K, N, m0))[0]])[0]


def softmax_overlap(b, K, N, m0=1.0):
    """The raw overlap x . xi / N with the presented picture x after the
    continuous network's first step from a +1/-1 cue of overlap m0 with it:

        m1 = p + (1 - p) b m0 / N,   p = softmax_weight(b, K, N, m0).

    The second term is the other pictures' part: their weights lean toward
    those that overlap the cue, and through the cue the presented picture,
    which tilts the mean of their overlaps with it from 0 to b m0 / N. This is
    one step of the map m -> w(m) + (1 - w(m)) b m / N that softmax_settled
    iterates. Arguments and result as softmax_weight's."""
    b, K, N, m0, shape = _softmax_inputs(b, K, N, m0)
    return _outputs(shape, [_softmax_map(m0, b, K, N)])[0]


def softmax_settled(b, K, N, m0=1.0):
    """The raw overlap with the presented picture where the continuous network
    settles from a cue of overlap m0: the fixed point that the map

        m -> w(m) + (1 - w(m)) b m / N,   w(m) = 1 / (1 + (K - 1) e^(b**2/2N - b m))

    reaches from m0 (its first step is softmax_overlap). The map is taken as
    it is at the first step: the state's squared length is taken to stay N,
    where after a step it is less, which would shrink the other pictures'
    spread b**2 / 2N a little (by at most 0.07 at N = 1024 and b = 12, against
    ln(K - 1) of 4 to 7 in the exponent). Either the presented picture keeps
    most of the weight (retrieval, m near 1), or the weight spreads over all K
    pictures and the state becomes their average (m near 1/K): from the
    picture itself at N = 1024 and K = 250 it settles at 0.004 for b = 8 and
    at 0.998 for b = 12. The upper fixed point exists while ln(K - 1) +
    b**2/2N stays below about b - ln b - 1 (for large b; at N = 1024 and
    K = 250 from b = 8.56 on).

    Found as a root, not by iterating: the map rises with m, so its iteration
    moves monotonically to the nearest fixed point in the direction of its
    first step, and the map less m, convex then concave, is cut into pieces
    with one root at most, each found by regula falsi. Arguments and result as
    softmax_weight's."""
    b, K, N, m0, shape = _softmax_inputs(b, K, N, m0)
    return _outputs(shape, [_softmax_settled(b, K, N, m0)])[0]


def _ball_share(N, d, less):
    """(V(N, d) - less) / 2**N for 1-d arrays of whole numbers, V(N, d) being the
    number of +1/-1 pictures of N cells within d cells of a given one (0 where
    d < 0), computed in whole numbers and rounded once."""
    pairs, where = np.unique(np.stack([N, d]).astype(np.int64), axis=1, return_inverse=True)
    shares = np.zeros(pairs.shape[1])
    for i, (n, k) in enumerate(pairs.T.tolist()):
        if k >= 0:
            shares[i] = (sum(math.comb(n, j) for j in range(k + 1)) - less) / 2 ** n
    return shares[where.ravel()]


def _nearest_inputs(N, flips, ties, *more):
    """N, flips and more as 1-d arrays of their broadcast shape, checked; the
    chance that a random other picture stops the presented one; and the shape."""
    (N, flips, *more), shape = _inputs(N, flips, *more)
    _whole("N", N, 1)
    _whole("flips", flips, 0)
    bad = flips[flips > N]
    if bad.size:
        raise ValueError(f"flips must be at most N, not {bad[0]}")
    if not isinstance(ties, bool):
        raise ValueError(f"ties must be True or False, not {ties!r}")
    # A picture as near the cue as the presented one stops it where ties are
    # lost, only a nearer one where they are won; the presented picture
    # itself, or a copy of it, is no other.
    stop = _ball_share(N, flips - 1, 0) if ties else _ball_share(N, flips, 1)
    return N, flips, stop, more, shape


def softmax_nearest(K, N, flips, ties=False):
    """The share of cues whose own picture is the stored picture nearest them,
    among K random +1/-1 pictures of N cells, for a cue that differs from its
    picture in flips cells: each of the K - 1 others lies independently within
    flips cells of the cue with the chance V(N, flips) / 2**N, V(N, d) being
    the number of pictures within d cells of one, so that

        share = (1 - (V(N, flips) - 1) / 2**N) ** (K - 1)

    where a picture as near as the own one counts against it (ties=False), and
    (1 - V(N, flips - 1) / 2**N) ** (K - 1) where only a nearer one does
    (ties=True). A copy of the own picture among the others is no other.

    This is what the continuous network retrieves when beta is large: the
    softmax then gives nearly all of the weight to the stored picture with
    the largest dot product with the cue, the nearest one, a picture one cell
    farther having e^(-2 beta) of its weight, and the nearest picture is a
    fixed point. It assumes that beta is large enough for that, (the pictures
    one and two cells farther) times e^(-2 beta) small; smaller beta loses
    more (at the default beta = 1/sqrt(N) and small N the state falls to the
    pictures' average, see softmax_settled). Where two pictures tie, the
    state becomes their average, and the cells where they differ are settled
    by the faint weights of the others: measured shares lie between the two
    results. K, N and flips are numbers or arrays (broadcast), whole numbers,
    K and N at least 1, flips from 0 to N."""
    N, flips, stop, (K,), shape = _nearest_inputs(N, flips, ties, K)
    _whole("K", K, 1)
    return _outputs(shape, [np.exp((K - 1.0) * np.log1p(-stop))])[0]


def softmax_capacity(N, flips, share=0.5, ties=False):
    """The largest number K of random +1/-1 pictures of N cells at which at
    least the given share of cues flipped in flips cells have their own
    picture nearest (softmax_nearest, whose assumptions it takes: beta large):

        K = 1 + floor(ln(share) / ln(1 - s)),   s = (V(N, flips) - 1) / 2**N

    (s = V(N, flips - 1) / 2**N with ties=True), inf where s = 0 (no flips:
    every stored picture is its own nearest). It grows exponentially with N:
    about ln(1 / share) * 2**N / V(N, flips), and for flips = rho * N, V(N,
    rho N) grows as 2**(N H(rho)), H the binary entropy, so that K grows as
    2**(N (1 - H(rho))). N and flips as in softmax_nearest, share in (0, 1];
    returns a float (inf or a whole number) for numbers, an array of the
    broadcast shape otherwise."""
    N, flips, stop, (share,), shape = _nearest_inputs(N, flips, ties, share)
    bad = share[~(np.isfinite(share) & (share > 0) & (share <= 1))]
    if bad.size:
        raise ValueError(f"share must be above 0 and at most 1, not {bad[0]}")
    with np.errstate(divide="ignore", invalid="ignore"):
        K = 1.0 + np.floor(np.log(share) / np.log1p(-stop))
    K[stop == 0] = np.inf
    return _outputs(shape, [K])[0]
