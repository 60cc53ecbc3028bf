"""pat2d.theory against what is known of the Hopfield model's replica-symmetric
solution and against computations of its own made here another way: the
Curie-Weiss magnet at no load, the closed forms at T = 0 (the retrieval
state, the capacity 0.138 with its jump of m, the spin-glass energy), a plain
damped iteration of the equations from the stored picture, the free energy's
stationarity at the solution, the lines' meeting at no load and their
consistency with the states, the reentrant tops, numbers and arrays alike,
refusals, and the Gaussian averages against a fine grid; and the continuous
network's overlaps against its update run here in numpy and against the
iterated map, the nearest picture's share against chance."""

import math
import subprocess
import sys
import warnings

import numpy as np
import pytest

import pat2d.theory as theory

# ---- computations of this file's own -----------------------------------------

# The standard Gaussian on a fine grid: the trapezoidal rule there is exact
# to rounding for tanh((m + s z) / T) while s / T is below some 5.
Z, _STEP = np.linspace(-12, 12, 4801, retstep=True)
ZW = np.exp(-Z * Z / 2) / math.sqrt(2 * math.pi) * _STEP


def plain_iteration(T, alpha, damping=0.5, steps=200000):
    """m, q, r by iterating m, q = <tanh>, <tanh**2> at the noise of r = q / (1 -
    beta (1 - q))**2, damped, from the stored picture (m = q = 1)."""
    beta = 1 / T
    m = q = 1.0
    for _ in range(steps):
        r = q / (1 - beta * (1 - q)) ** 2
        th = np.tanh(beta * (m + math.sqrt(alpha * r) * Z))
        m_new = damping * m + (1 - damping) * (th @ ZW)
        q_new = damping * q + (1 - damping) * (th * th @ ZW)
        if abs(m_new - m) < 1e-15 and abs(q_new - q) < 1e-15:
            break
        m, q = m_new, q_new
    return m, q, q / (1 - beta * (1 - q)) ** 2


def free_energy(T, alpha, m, q, r):
    """Amit, Gutfreund and Sompolinsky's replica-symmetric free energy per
    neuron at T > 0, as they write it."""
    beta = 1 / T
    d = 1 - beta * (1 - q)
    x = beta * (m + math.sqrt(alpha * r) * Z)
    return (alpha / 2 + m * m / 2 + alpha / (2 * beta) * (math.log(d) - beta * q / d)
            + alpha * beta / 2 * r * (1 - q) - (np.logaddexp(x, -x) @ ZW) / beta)


def bisect(F, lo, hi, steps=200):
    """The root of F between lo (F > 0) and hi (F < 0)."""
    for _ in range(steps):
        mid = (lo + hi) / 2
        lo, hi = (mid, hi) if F(mid) > 0 else (lo, mid)
    return (lo + hi) / 2


def zero_temperature(alpha):
    """The retrieval state at T = 0 in closed form: y is the largest root of
    y * (sqrt(2 alpha) + 2/sqrt(pi) exp(-y**2)) = erf(y); m = erf(y),
    C = g / (1 + g) with g = sqrt(2 / (pi alpha)) exp(-y**2), r = 1 / (1 - C)**2,
    and the energy -m**2/2 - alpha/2 (r - 1)."""
    def F(y):
        return math.erf(y) - y * (math.sqrt(2 * alpha) + 2 / math.sqrt(math.pi) * math.exp(-y * y))

    hi = 2 / math.sqrt(2 * alpha)
    lo = next(y for y in np.linspace(hi, 0.01, 20000) if F(y) > 0)
    y = bisect(F, lo, hi)
    m = math.erf(y)
    g = math.sqrt(2 / (math.pi * alpha)) * math.exp(-y * y)
    C = g / (1 + g)
    r = 1 / (1 - C) ** 2
    return m, C, r, -m * m / 2 - alpha / 2 * (r - 1)


def zero_temperature_capacity():
    """The largest alpha with a retrieval state at T = 0, the top of
    alpha(y) = (erf(y)/y - 2/sqrt(pi) exp(-y**2))**2 / 2, and erf(y) there."""
    def alpha(y):
        return (math.erf(y) / y - 2 / math.sqrt(math.pi) * math.exp(-y * y)) ** 2 / 2

    a, b = 0.5, 3.0
    for _ in range(200):
        c, d = a + (b - a) / 3, b - (b - a) / 3
        a, b = (a, d) if alpha(c) > alpha(d) else (c, b)
    return alpha((a + b) / 2), math.erf((a + b) / 2)


def spin_glass_energy(alpha):
    return -1 / math.pi - math.sqrt(2 * alpha / math.pi)


# ---- no load, and T = 0 --------------------------------------------------------


@pytest.mark.parametrize("T,m", [(0.5, 0.958), (0.8, 0.710), (0.9, 0.525)])
def test_curie_weiss_magnet_without_load(T, m):
    state = theory.solve(T, 0.0)
    assert round(state.m, 3) == m
    assert state.m == pytest.approx(math.tanh(state.m / T), abs=1e-13)
    assert state.q == pytest.approx(state.m ** 2, abs=1e-13)
    assert state.f == pytest.approx(state.m ** 2 / 2 - T * math.log(2 * math.cosh(state.m / T)),
                                    abs=1e-13)


@pytest.mark.parametrize("T,m,q,f", [
    (0.0, 1.0, 1.0, -0.5),                       # every neuron on its picture
    (1.0, 0.0, 0.0, -math.log(2)),               # the magnet's critical point
    (1.5, 0.0, 0.0, -1.5 * math.log(2)),         # a paramagnet
])
def test_no_load_at_the_ends(T, m, q, f):
    state = theory.solve(T, 0.0)
    assert (state.m, state.q) == pytest.approx((m, q), abs=1e-15)
    assert state.f == pytest.approx(f, abs=1e-15)


@pytest.mark.parametrize("alpha", [0.001, 0.02, 0.05, 0.1, 0.13])
def test_zero_temperature_retrieval_in_closed_form(alpha):
    m, C, r, energy = zero_temperature(alpha)
    state = theory.solve(0.0, alpha)
    assert state.q == 1.0
    assert state.m == pytest.approx(m, abs=1e-12)
    assert state.C == pytest.approx(C, rel=1e-10)
    assert state.r == pytest.approx(r, rel=1e-12)
    assert state.f == pytest.approx(energy, abs=1e-12)


def test_capacity_at_zero_temperature_and_the_jump_of_m():
    alpha, m = zero_temperature_capacity()
    assert theory.alpha_c(0.0) == pytest.approx(alpha, rel=1e-10)
    assert round(theory.alpha_c(0.0), 4) == 0.1379
    at_the_jump = theory.solve(0.0, theory.alpha_c(0.0)).m
    assert at_the_jump == pytest.approx(m, abs=1e-6)
    assert round(at_the_jump, 3) == 0.967
    assert theory.solve(0.0, theory.alpha_c(0.0) * (1 + 1e-6)).m == 0.0
    assert theory.solve(0.0, theory.alpha_c(0.0) * (1 - 1e-6)).m > 0.96


@pytest.mark.parametrize("alpha", [0.0, 0.001, 0.05, 0.138, 0.5])
def test_spin_glass_ground_state_energy(alpha):
    state = theory.spin_glass(0.0, alpha)
    assert (state.m, state.q) == (0.0, 1.0)
    assert state.f == pytest.approx(spin_glass_energy(alpha), abs=1e-13)
    assert state.C == pytest.approx(math.sqrt(2) / (math.sqrt(2) + math.sqrt(math.pi * alpha)),
                                    rel=1e-12)
    if alpha == 0:  # the limit alpha -> 0: the crosstalk's variance alpha r stays finite
        assert state.r == math.inf


@pytest.mark.parametrize("alpha", [0.01, 0.05, 0.12])
def test_continuous_as_T_goes_to_zero(alpha):
    # The states change in proportion to T (the spin-glass state's entropy
    # at T = 0 is some -0.05), and the averages change their method.
    for states in (theory.solve, theory.spin_glass):
        cold, frozen = states(1e-7, alpha), states(0.0, alpha)
        assert cold.m == pytest.approx(frozen.m, abs=1e-9)
        assert cold.q == pytest.approx(frozen.q, abs=1e-6)
        assert cold.C == pytest.approx(frozen.C, rel=1e-7)
        assert cold.r == pytest.approx(frozen.r, rel=1e-7)
        assert cold.f == pytest.approx(frozen.f, abs=1e-8)


# ---- T > 0 -----------------------------------------------------------------------


@pytest.mark.parametrize("alpha,T,m", [(0.05, 0.3, 0.991), (0.05, 0.4, 0.966), (0.02, 0.5, 0.945)])
def test_overlaps_to_be_set_against_measured_ones(alpha, T, m):
    assert round(theory.solve(T, alpha).m, 3) == m


@pytest.mark.parametrize("T,alpha", [
    (0.3, 0.05), (0.4, 0.05), (0.5, 0.02), (0.2, 0.1), (0.6, 0.01),
    (0.44, 0.07),  # just below T_M(0.07) = 0.446
    (0.5, 0.07),   # above T_M: the iteration loses the picture
    (1.05, 0.01),  # above T = 1, below T_g: a spin glass
    (1.2, 0.01),   # above T_g: a paramagnet
])
def test_agrees_with_a_plain_damped_iteration_from_the_picture(T, alpha):
    m, q, r = plain_iteration(T, alpha)
    state = theory.solve(T, alpha)
    assert state.m == pytest.approx(m, abs=1e-9)
    assert state.q == pytest.approx(q, abs=1e-9)
    assert state.r == pytest.approx(r, rel=1e-7, abs=1e-9)
    assert state.C == pytest.approx((1 - state.q) / T, rel=1e-9, abs=1e-12)
    if m < 1e-6:
        assert state.m == 0.0
        assert theory.spin_glass(T, alpha) == state


@pytest.mark.parametrize("T", [0.2, 0.35, 0.5])
def test_plain_iteration_keeps_the_picture_up_to_the_capacity_only(T):
    capacity = theory.alpha_c(T)
    below, above = plain_iteration(T, capacity * 0.99), plain_iteration(T, capacity * 1.01)
    assert below[0] == pytest.approx(theory.solve(T, capacity * 0.99).m, abs=1e-8)
    assert below[0] > 0.5 and above[0] < 1e-6


@pytest.mark.parametrize("T,alpha,states", [
    (0.3, 0.05, theory.solve), (0.5, 0.02, theory.solve), (0.4, 0.12, theory.solve),
    (0.3, 0.05, theory.spin_glass), (0.9, 0.1, theory.spin_glass), (1.1, 0.05, theory.spin_glass),
])
def test_free_energy_is_stationary_at_the_solution(T, alpha, states):
    state = states(T, alpha)
    point = np.array([state.m, state.q, state.r])
    assert state.f == pytest.approx(free_energy(T, alpha, *point), abs=1e-12)
    for i in range(3):
        step = np.zeros(3)
        step[i] = 1e-5
        slope = (free_energy(T, alpha, *(point + step)) - free_energy(T, alpha, *(point - step))) / 2e-5
        assert abs(slope) < 1e-7, ("m", "q", "r")[i]


def test_free_energy_names_its_states():
    assert theory.free_energy(0.3, 0.05) == theory.solve(0.3, 0.05).f
    assert theory.free_energy(0.3, 0.05, "spin glass") == theory.spin_glass(0.3, 0.05).f
    with pytest.raises(ValueError, match="state must be"):
        theory.free_energy(0.3, 0.05, "glass")


def test_paramagnet_above_the_spin_glass_line():
    alpha = 0.04
    T = theory.T_g(alpha)
    assert T == pytest.approx(1.2)
    hot = theory.spin_glass(T * 1.01, alpha)
    assert (hot.m, hot.q, hot.r) == (0.0, 0.0, 0.0)
    assert hot.f == pytest.approx(alpha / 2 + alpha * T * 1.01 / 2 * math.log(1 - 1 / (T * 1.01))
                                  - T * 1.01 * math.log(2), abs=1e-14)
    # q grows from 0 below the line.
    assert 0 < theory.spin_glass(T * 0.999, alpha).q < theory.spin_glass(T * 0.99, alpha).q < 0.05


# ---- the lines -------------------------------------------------------------------


def test_lines_meet_at_no_load():
    assert theory.T_g(0.0) == theory.T_M(0.0) == theory.T_c(0.0) == 1.0
    alphas = np.array([1e-2, 1e-3, 1e-4, 1e-6])
    T_M, T_c = theory.T_M(alphas), theory.T_c(alphas)
    assert np.all(np.diff(T_M) > 0) and np.all(np.diff(T_c) > 0)
    # T_M = 1 - 1.95 sqrt(alpha) for small alpha.
    assert (1 - T_M[-1]) / math.sqrt(alphas[-1]) == pytest.approx(1.95, abs=0.01)
    assert T_c[-1] > 0.99


@pytest.mark.parametrize("alpha", [0.001, 0.01, 0.03, 0.05, 0.1, 0.138])
def test_lines_bound_the_phases(alpha):
    T_M = theory.T_M(alpha)
    assert T_M < theory.T_g(alpha)
    assert theory.alpha_c(T_M) == pytest.approx(alpha, rel=1e-10)
    assert theory.solve(T_M * (1 - 1e-6), alpha).m > 0
    assert theory.solve(T_M * (1 + 1e-6), alpha).m == 0
    T_c = theory.T_c(alpha)
    if alpha > 0.054:
        assert math.isnan(T_c)
        return
    assert T_c < T_M
    assert theory.solve(T_c, alpha).f == pytest.approx(theory.spin_glass(T_c, alpha).f, abs=1e-13)
    assert theory.alpha_global(T_c) == pytest.approx(alpha, rel=1e-9)
    for T, wins in ((T_c * (1 - 1e-4), True), (T_c * (1 + 1e-4), False)):
        assert (theory.solve(T, alpha).f < theory.spin_glass(T, alpha).f) == wins


def test_T_c_line_reaches_zero_temperature_where_the_ground_energies_cross():
    crossing = bisect(lambda a: spin_glass_energy(a) - zero_temperature(a)[3], 0.04, 0.06)
    assert theory.alpha_global(0.0) == pytest.approx(crossing, rel=1e-9)
    assert round(crossing, 4) == 0.0519
    assert theory.solve(0.0, crossing * 0.999).f < theory.spin_glass(0.0, crossing * 0.999).f
    assert theory.solve(0.0, crossing * 1.001).f > theory.spin_glass(0.0, crossing * 1.001).f


@pytest.mark.parametrize("line,T_top,top,inverse", [
    (theory.alpha_c, 0.0228735, 0.138189, theory.T_M),
    (theory.alpha_global, 0.085064, 0.053132, theory.T_c),
])
def test_lines_drawn_against_T_rise_to_a_top_and_their_inverses_take_the_upper_branch(
        line, T_top, top, inverse):
    at = line(np.array([T_top - 1e-3, T_top, T_top + 1e-3]))
    assert at[1] == pytest.approx(top, abs=1e-6)
    assert at[1] > at[0] and at[1] > at[2]
    assert line(0.0) < top
    # Between line(0) and the top, the line is crossed twice: the inverse
    # gives the crossing above the top.
    alpha = (line(0.0) + top) / 2
    T = inverse(alpha)
    assert T > T_top
    assert line(T) == pytest.approx(alpha, rel=1e-9)
    assert line(0.0) < alpha < line(T_top)
    assert math.isnan(inverse(at[1] * (1 + 1e-6)))


def test_reentrant_retrieval_between_the_capacities():
    # Above alpha_c(0) a retrieval state exists only in a band of T.
    alpha = 0.1381
    assert theory.solve(0.0, alpha).m == 0
    assert theory.solve(0.0228735, alpha).m > 0.9
    assert theory.solve(theory.T_M(alpha) * 1.001, alpha).m == 0


# ---- numbers and arrays ------------------------------------------------------------


def test_arrays_broadcast_and_agree_with_numbers():
    T = np.array([[0.0], [0.3], [0.7], [1.2]])
    alpha = np.array([0.0, 0.02, 0.05, 0.13])
    for solution in (theory.solve, theory.spin_glass):
        states = solution(T, alpha)
        for field in states:
            assert field.shape == (4, 4)
        for i in range(4):
            for j in range(4):
                one = solution(float(T[i, 0]), float(alpha[j]))
                assert all(isinstance(value, float) for value in one)
                assert one == pytest.approx(tuple(field[i, j] for field in states),
                                            rel=1e-12, abs=1e-14)
    loads = np.array([[0.0, 0.01], [0.04, 0.2]])
    temperatures = np.array([[0.0, 0.1], [0.5, 1.0]])
    for line, values in ((theory.T_g, loads), (theory.T_M, loads), (theory.T_c, loads),
                         (theory.alpha_c, temperatures), (theory.alpha_global, temperatures)):
        drawn = line(values)
        assert drawn.shape == (2, 2)
        for value, one in zip(values.ravel(), drawn.ravel()):
            assert isinstance(line(float(value)), float)
            assert line(float(value)) == pytest.approx(one, rel=1e-12, nan_ok=True)


@pytest.mark.parametrize("call", [
    lambda: theory.solve(-0.1, 0.05),
    lambda: theory.solve(0.3, math.nan),
    lambda: theory.solve(math.inf, 0.05),
    lambda: theory.spin_glass(0.3, [0.1, -0.1]),
    lambda: theory.T_M(-1e-3),
    lambda: theory.T_c(math.inf),
    lambda: theory.T_g(-1.0),
    lambda: theory.alpha_c(math.nan),
    lambda: theory.alpha_global(-0.5),
])
def test_refuses_values_outside_the_plane(call):
    with pytest.raises(ValueError, match="must be finite and at least 0"):
        call()


def test_pat2d_imports_it_at_first_use():
    script = ("import sys, pat2d\n"
              "assert 'pat2d.theory' not in sys.modules and 'numpy' not in sys.modules\n"
              "assert pat2d.theory.solve(0.3, 0.05).m > 0.99\n"
              "import pat2d.theory\n"
              "assert sys.modules['pat2d.theory'] is pat2d.theory\n")
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr


# ---- the Gaussian averages ----------------------------------------------------------


def test_erf_to_rounding():
    x = np.linspace(-7, 7, 20001)
    assert np.max(np.abs(theory._erf(x) - [math.erf(v) for v in x])) < 2e-15


@pytest.mark.parametrize("T,m,s", [
    (0.5, 0.9, 0.2),      # noise narrower than T: Gauss-Hermite
    (0.3, 0.7, 0.3),      # at the switch from one way to the other
    (0.3, 0.7, 0.30001),
    (0.02, 0.95, 0.6),    # noise much wider than T: over the logistic density
    (0.005, 0.3, 0.5),
    (0.9, 0.2, 1e-4),
    (0.8, 0.0, 0.5),      # the spin glass's m = 0
    (0.1, 1.0, 0.0),      # no noise
])
def test_gaussian_averages_against_a_fine_grid(T, m, s):
    # The trapezoidal rule on a grid this fine is exact to rounding here.
    z, h = np.linspace(-20, 20, 400001, retstep=True)
    weight = np.exp(-z * z / 2) / math.sqrt(2 * math.pi) * h
    x = (m + s * z) / T
    e = np.exp(-2 * np.abs(x))
    expected = (np.tanh(x) @ weight, (4 * e / (1 + e) ** 2 @ weight) / T, np.tanh(x) ** 2 @ weight,
                T * (np.logaddexp(x, -x) @ weight))
    one = np.array
    M, K, Q, L, K_m, K_s = theory._averages(one([T]), one([m]), one([s]), slopes=True)
    assert (M[0], K[0], Q[0], L[0]) == pytest.approx(expected, rel=1e-12, abs=1e-13)
    # The slopes of K against differences.
    d = 1e-6
    up, down = theory._averages(one([T]), one([m + d]), one([s]))[1], theory._averages(
        one([T]), one([m - d]), one([s]))[1]
    assert K_m[0] == pytest.approx((up - down)[0] / (2 * d), rel=1e-6, abs=1e-6)
    if s > d:
        up, down = theory._averages(one([T]), one([m]), one([s + d]))[1], theory._averages(
            one([T]), one([m]), one([s - d]))[1]
        assert K_s[0] == pytest.approx((up - down)[0] / (2 * d), rel=1e-6, abs=1e-6)


@pytest.mark.parametrize("m,s", [(0.9, 0.3), (0.2, 0.5), (0.0, 0.7)])
def test_gaussian_averages_at_zero_temperature_in_closed_form(m, s):
    y = m / (math.sqrt(2) * s)
    M, K, Q, L, _, _ = theory._averages(np.zeros(1), np.array([m]), np.array([s]))
    assert M[0] == pytest.approx(math.erf(y), abs=1e-15)
    assert K[0] == pytest.approx(math.sqrt(2 / math.pi) / s * math.exp(-y * y), rel=1e-14)
    assert Q[0] == 1.0
    assert L[0] == pytest.approx(m * math.erf(y) + s * math.sqrt(2 / math.pi) * math.exp(-y * y),
                                 rel=1e-14)


# ---- completion from a partial cue ------------------------------------------------


def completion_iteration(alpha, f, steps=1000000):
    """m by iterating from m = 0: s = f + (1 - f) m, sigma = sqrt(alpha) +
    (1 - f) U sigma and U from the last step, m = erf(s / (sqrt(2) sigma))."""
    m, sigma_u = 0.0, math.sqrt(2 / math.pi)  # U * sigma at m = 0, s = 0
    for _ in range(steps):
        s = f + (1 - f) * m
        sigma = math.sqrt(alpha) + (1 - f) * sigma_u
        sigma_u = math.sqrt(2 / math.pi) * math.exp(-s * s / (2 * sigma * sigma))
        new = math.erf(s / (math.sqrt(2) * sigma))
        if new - m <= 1e-16:
            return new
        m = new
    return m


@pytest.mark.parametrize("alpha,f", [
    (0.3, 0.5), (0.2, 0.7), (0.14, 0.3), (0.4, 0.1), (0.05, 0.5),
    (0.1, 0.1),    # three fixed points: the lowest, not retrieval
    (0.1, 0.16),   # just past the cue that carries retrieval
    (0.14, 0.1), (0.05, 0.05), (0.01, 0.02),
])
def test_completion_is_where_the_iteration_from_no_overlap_ends(alpha, f):
    m = theory.completion(alpha, f)
    assert m == pytest.approx(completion_iteration(alpha, f), abs=1e-12)
    # And it solves the equations as they are written: the sigma of
    # m = erf(s / (sqrt(2) sigma)) has the variance alpha / (1 - (1 - f) U)**2.
    s = f + (1 - f) * m
    sigma = s / (math.sqrt(2) * bisect(lambda y: m - math.erf(y), 0.0, 10.0))
    U = math.sqrt(2 / math.pi) / sigma * math.exp(-s * s / (2 * sigma * sigma))
    assert sigma ** 2 == pytest.approx(alpha / (1 - (1 - f) * U) ** 2, rel=1e-9)


def test_completion_at_half_known_and_the_ends():
    assert round(theory.completion(0.3, 0.5), 3) == 0.762
    assert theory.completion(0.1, 0.0) == 0.0       # no cue: the free neurons stay at 0
    assert theory.completion(0.0, 0.01) == 1.0      # no crosstalk: any cue restores
    assert theory.completion(0.3, 1.0) == pytest.approx(math.erf(1 / math.sqrt(0.6)), abs=1e-14)


def test_completion_near_no_cue_and_the_capacity():
    # A small cue gives m = f sqrt(2 / (pi alpha)) on both sides of alpha_c.
    for alpha in (0.13, 0.15):
        m = theory.completion(alpha, 1e-6)
        assert m / 1e-6 == pytest.approx(math.sqrt(2 / (math.pi * alpha)), rel=1e-5)
    # At no cue the equations are the T = 0 retrieval state's: the balance
    # has its positive root at solve's m below alpha_c(0) and none above.
    y = np.linspace(1e-3, 6, 60001)
    capacity = theory.alpha_c(0.0)
    for alpha in (0.05, capacity * 0.999):
        balance = theory._cue_balance(y, alpha, 0.0)
        assert balance.max() > 0
        m = theory.solve(0.0, alpha).m
        top = y[np.flatnonzero(balance > 0)[-1]]
        assert math.erf(top) == pytest.approx(m, abs=1e-4)
    assert theory._cue_balance(y, capacity * 1.001, 0.0).max() < 0


def test_completion_rises_with_the_cue_and_falls_with_the_load():
    f = np.linspace(0, 1, 401)
    alpha = np.array([[0.02], [0.1], [0.138], [0.2], [0.4]])
    m = theory.completion(alpha, f)
    assert m.shape == (5, 401)
    assert np.all(np.diff(m, axis=1) >= 0) and np.all(np.diff(m, axis=0) <= 1e-15)
    # The jump to retrieval, sharp at small loads, is gone at large ones.
    assert np.max(np.diff(m[1])) > 0.3 and np.max(np.diff(m[4])) < 0.01
    assert isinstance(theory.completion(0.1, 0.5), float)
    assert theory.completion(0.1, 0.5) == m[1, 200]


@pytest.mark.parametrize("alpha,known,message", [
    (-0.1, 0.5, "alpha must be finite and at least 0"),
    (math.nan, 0.5, "alpha must be finite and at least 0"),
    (0.1, 1.5, "known must be finite and from 0 to 1"),
    (0.1, [0.5, -0.1], "known must be finite and from 0 to 1"),
    (0.1, math.inf, "known must be finite and from 0 to 1"),
])
def test_completion_refuses_values_outside_its_range(alpha, known, message):
    with pytest.raises(ValueError, match=message):
        theory.completion(alpha, known)


# ---- the continuous network --------------------------------------------------------


def softmax_recall(N, K, b, flips, seed=1):
    """The update xi <- X softmax(beta X^T xi), beta = b / N, run on K random
    pictures of N cells, each presented with flips cells flipped: the mean raw
    overlap x . xi / N with the presented picture after one step and where it
    settles (no component changing by more than 1e-12)."""
    rng = np.random.default_rng(seed)
    X = rng.choice([-1.0, 1.0], size=(N, K))
    state = X.copy()
    for k in range(K):
        state[rng.choice(N, flips, replace=False), k] *= -1
    overlaps = []
    for _ in range(1000):
        field = b / N * (X.T @ state)
        weights = np.exp(field - field.max(axis=0))
        new = X @ (weights / weights.sum(axis=0))
        moved = np.abs(new - state).max()
        state = new
        overlaps.append(np.mean(np.sum(X * state, axis=0)) / N)
        if moved <= 1e-12:
            break
    return overlaps[0], overlaps[-1]


def softmax_iteration(b, K, N, m, steps=1000000):
    """The map m -> w + (1 - w) b m / N iterated until it stops moving."""
    for _ in range(steps):
        w = 1 / (1 + (K - 1) * math.exp(b * b / (2 * N) - b * m))
        new = w + (1 - w) * b * m / N
        if abs(new - m) <= 1e-16:
            return new
        m = new
    return m


@pytest.mark.parametrize("b,one_step", [(4, 0.1819), (6, 0.6165), (8, 0.9213)])
def test_softmax_first_step_at_1024_cells_and_250_pictures(b, one_step):
    p = 1 / (1 + 249 * math.exp(b * b / 2048 - b))
    assert theory.softmax_weight(b, 250, 1024) == pytest.approx(p, rel=1e-14)
    assert round(theory.softmax_overlap(b, 250, 1024), 4) == one_step


def test_softmax_settles_near_the_average_or_near_the_picture():
    # K = 250 at N = 1024: below b = 8.56 the picture loses its weight to all
    # the others and the state becomes their average, overlap about 1/K.
    assert theory.softmax_settled(8, 250, 1024) == pytest.approx(1 / 250, rel=0.03)
    assert theory.softmax_settled(12, 250, 1024) >= 0.998
    # Between the fixed points an unstable one: at b = 9 a cue of overlap
    # 0.8 is retrieved, one of 0.6 falls to the average.
    assert theory.softmax_settled(9, 250, 1024, 0.8) > 0.95
    assert theory.softmax_settled(9, 250, 1024, 0.6) < 0.005


@pytest.mark.parametrize("b,K,N,m0", [
    (0.0, 10, 100, 1.0),      # no weighting: every picture 1/K
    (5.0, 1, 100, 0.3),       # one picture holds all of the weight
    (8.0, 250, 1024, 1.0), (8.6, 250, 1024, 1.0), (8.7, 250, 1024, 1.0),  # about the threshold
    (9.0, 250, 1024, 0.72), (9.0, 250, 1024, 0.73),   # about the unstable fixed point
    (12.0, 1000, 1024, 0.8), (3.0, 20, 16, -1.0), (30.0, 4000, 1024, 0.5), (2.0, 2, 3, -0.4),
])
def test_softmax_settled_is_where_the_map_iterated_from_the_cue_ends(b, K, N, m0):
    assert theory.softmax_settled(b, K, N, m0) == pytest.approx(
        softmax_iteration(b, K, N, m0), abs=1e-12)


def test_softmax_limits():
    for function in (theory.softmax_weight, theory.softmax_overlap, theory.softmax_settled):
        assert function(0, 8, 100, -0.5) == pytest.approx(0.125, rel=1e-15)
    assert theory.softmax_weight(7, 1, 50, -1.0) == 1.0
    assert theory.softmax_settled(7, 1, 50, 0.2) == 1.0
    # A cue of overlap 0 weighs as one of the others.
    assert theory.softmax_weight(10, 101, 1024, 0.0) == pytest.approx(
        1 / (1 + 100 * math.exp(100 / 2048)), rel=1e-14)


@pytest.mark.parametrize("b,flips", [(6, 0), (9, 0), (12, 0), (9, 102), (12, 102)])
def test_softmax_theory_against_the_update_itself(b, flips):
    # 250 random pictures of 1024 cells, each presented with flips cells
    # flipped (overlap 1 - 2 flips / N): a few seconds.
    one_step, settled = softmax_recall(1024, 250, b, flips)
    m0 = 1 - 2 * flips / 1024
    assert one_step == pytest.approx(theory.softmax_overlap(b, 250, 1024, m0), abs=0.005)
    assert settled == pytest.approx(theory.softmax_settled(b, 250, 1024, m0), abs=0.005)


def test_softmax_arrays_broadcast_and_keep_to_finite_values():
    b = np.array([[0.5], [8.0], [40.0]])
    K = np.array([1, 2, 250, 4000])
    for function in (theory.softmax_weight, theory.softmax_overlap, theory.softmax_settled):
        values = function(b, K, 1024, 0.9)
        assert values.shape == (3, 4)
        assert isinstance(function(8.0, 250, 1024), float)
        for i in range(3):
            for j in range(4):
                assert function(float(b[i, 0]), int(K[j]), 1024, 0.9) == values[i, j]
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # no overflow on the way
        assert theory.softmax_weight(16383.0, 4000, 16384, 1.0) == 1.0
        assert theory.softmax_weight(16383.0, 4000, 16384, -1.0) == 0.0
        assert theory.softmax_settled(16383.0, [1, 4000], 16384, -1.0)[1] < 1e-300


def nearest_by_chance(K, N, flips, trials=40000, seed=2):
    """The shares of trials in which the own picture is strictly the nearest
    to its cue (others identical to it aside), and in which none is nearer."""
    rng = np.random.default_rng(seed)
    cue = np.ones(N, dtype=np.int8)
    cue[:flips] = -1  # the own picture all +1, flipped in its first cells
    others = rng.choice(np.array([-1, 1], dtype=np.int8), size=(trials, K - 1, N))
    distance = np.sum(others != cue, axis=2)
    copy = np.all(others == 1, axis=2)
    strict = np.all((distance > flips) | copy, axis=1).mean()
    ties_won = np.all(distance >= flips, axis=1).mean()
    return strict, ties_won


@pytest.mark.parametrize("K,N,flips", [(40, 12, 2), (200, 10, 1), (15, 8, 2)])
def test_softmax_nearest_against_chance(K, N, flips):
    strict, ties_won = nearest_by_chance(K, N, flips)
    for ties, measured in ((False, strict), (True, ties_won)):
        share = theory.softmax_nearest(K, N, flips, ties=ties)
        assert abs(measured - share) < 4 * math.sqrt(share * (1 - share) / 40000) + 1e-9


def test_softmax_capacity_is_the_last_K_at_the_share_and_grows_exponentially():
    for N, flips, share, ties in ((16, 1, 0.5, False), (25, 3, 0.9, False), (20, 2, 0.5, True),
                                  (64, 8, 0.99, False)):
        K = theory.softmax_capacity(N, flips, share, ties=ties)
        assert theory.softmax_nearest(K, N, flips, ties=ties) >= share
        assert theory.softmax_nearest(K + 1, N, flips, ties=ties) < share
    # No flips: every stored picture is its own nearest (ties won or lost);
    # a share of 1 only one picture reaches where another could be as near.
    assert theory.softmax_capacity(16, 0) == theory.softmax_capacity(16, 0, ties=True) == math.inf
    assert theory.softmax_capacity(16, 1, 1.0) == 1.0
    # With ties won, only a stored copy of the cue itself beats one flip.
    assert theory.softmax_nearest(1000, 16, 1, ties=True) == pytest.approx(
        (1 - 2.0 ** -16) ** 999, rel=1e-14)
    # An eighth of the cells flipped: about ln 2 * 2**N / V(N, N/8), and the
    # exponent per cell falling toward 1 - H(1/8) = 0.4564.
    N = np.array([32, 64, 128, 256, 512])
    K = theory.softmax_capacity(N, N // 8)
    balls = [sum(math.comb(int(n), j) for j in range(int(n) // 8 + 1)) for n in N]
    assert K == pytest.approx([math.log(2) * 2.0 ** int(n) / v for n, v in zip(N, balls)],
                              rel=1e-3)
    rates = np.diff(np.log2(K)) / np.diff(N)
    assert np.all(np.diff(rates) < 0) and 0.4564 < rates[-1] < 0.46


@pytest.mark.parametrize("call,message", [
    (lambda: theory.softmax_weight(-1, 10, 100), "b must be finite and at least 0"),
    (lambda: theory.softmax_overlap(100, 10, 100), "b must be below N"),
    (lambda: theory.softmax_settled(5, 0, 100), "K must be a whole number of at least 1"),
    (lambda: theory.softmax_weight(5, 2.5, 100), "K must be a whole number of at least 1"),
    (lambda: theory.softmax_weight(5, 10, [100, 0]), "N must be a whole number of at least 1"),
    (lambda: theory.softmax_settled(5, 10, 100, 1.5), "m0 must be finite and from -1 to 1"),
    (lambda: theory.softmax_overlap(math.nan, 10, 100), "b must be finite"),
    (lambda: theory.softmax_nearest(10, 16, 17), "flips must be at most N"),
    (lambda: theory.softmax_nearest(10, 16, -1), "flips must be a whole number of at least 0"),
    (lambda: theory.softmax_nearest(10, 16, 2, ties="yes"), "ties must be True or False"),
    (lambda: theory.softmax_capacity(16, 2, 0.0), "share must be above 0 and at most 1"),
    (lambda: theory.softmax_capacity(16, 2, 1.2), "share must be above 0 and at most 1"),
])
def test_softmax_refuses_values_outside_its_range(call, message):
    with pytest.raises(ValueError, match=message):
        call()
