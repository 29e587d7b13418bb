#!/usr/bin/python3
"""Reference current-voltage curve of a charged PNP pore with Na+, Cl- and Ca2+, computed
independently of the finite-volume solver: Chebyshev collocation of the continuous boundary-value
problem, solved by Newton's method with NumPy alone.

Unknowns on the Chebyshev points of [0, 1] (x = position / L, 0 at the extracellular end): the
potential u = e*phi/(k_B*T) and w_s = ln(c_s / (mol/m3)) for every species.
  Poisson:        u'' = -kappa * (sum_s z_s * c_s + rho_fixed / F),  kappa = F*L^2/(eps0*eps_r*V_T)
  Nernst-Planck:  (c_s * (w_s' + z_s * u'))' = 0   (a constant flux through the pore)
  u(0) = 0, u(1) = V/V_T, c_s(0) = external, c_s(1) = internal.
The outward flux of species s is n_s = -j_s*A*N_A with j_s = -(D_s/L)*c_s*(w_s' + z_s*u'), and the
current I = e * sum_s z_s * n_s.

Run: /usr/bin/python3 tests/pnp_model/mixture_reference.py > tests/data/pnp_mixture/charged_ca_na_cl.txt
The C++ test uses the same pore (written in the header of the output).
"""
import math
import sys

import numpy as np

E = 1.602176634e-19
KB = 1.380649e-23
NA = 6.02214076e23
F = E * NA
EPS0 = 8.8541878128e-12

RADIUS_A = 5.0
LENGTH_A = 25.0
WALL_CHARGE_E = -1.0  # uniform along the pore
EPS_R = 80.0
TEMPERATURE_K = 296.15
# name, valence, D (cm2/s), internal (M), external (M)
SPECIES = [
    ("Na+", 1, 1.334e-5, 0.15, 0.10),
    ("Cl-", -1, 2.032e-5, 0.152, 0.12),
    ("Ca2+", 2, 0.792e-5, 0.001, 0.01),
]
VOLTAGES_MV = [-100.0 + 20.0 * k for k in range(11)]


def chebyshev(n):
    """Points x_j = (1 - cos(pi j/n))/2 on [0, 1] and the first-derivative matrix there."""
    t = np.cos(np.pi * np.arange(n + 1) / n)
    c = np.ones(n + 1)
    c[0] = c[n] = 2.0
    c *= (-1.0) ** np.arange(n + 1)
    dt = t[:, None] - t[None, :]
    d = np.outer(c, 1.0 / c) / (dt + np.eye(n + 1))
    d -= np.diag(d.sum(axis=1))
    return (1.0 - t) / 2.0, -2.0 * d  # dx = -dt/2


class Pore:
    def __init__(self, n):
        self.n = n
        self.x, self.d1 = chebyshev(n)
        self.d2 = self.d1 @ self.d1
        self.vt = KB * TEMPERATURE_K / E
        length_m = LENGTH_A * 1e-10
        self.area_m2 = math.pi * (RADIUS_A * 1e-10) ** 2
        self.length_m = length_m
        self.kappa = F * length_m**2 / (EPS0 * EPS_R * self.vt)
        self.fixed = WALL_CHARGE_E / (NA * self.area_m2 * length_m)  # mol/m3
        self.z = np.array([s[1] for s in SPECIES], dtype=float)
        self.d_m2_s = np.array([s[2] * 1e-4 for s in SPECIES])
        self.c_in = np.array([s[3] * 1000.0 for s in SPECIES])
        self.c_out = np.array([s[4] * 1000.0 for s in SPECIES])

    def residual_and_jacobian(self, y, voltage_v, charge_fraction):
        n, m = self.n + 1, len(SPECIES)
        u, w = y[:n], y[n:].reshape(m, n)
        c = np.exp(w)
        r = np.zeros_like(y)
        jac = np.zeros((y.size, y.size))
        # Poisson
        r[:n] = self.d2 @ u + self.kappa * (self.z @ c + charge_fraction * self.fixed)
        jac[:n, :n] = self.d2
        for s in range(m):
            jac[:n, n * (s + 1):n * (s + 2)] = np.diag(self.kappa * self.z[s] * c[s])
        r[0], r[n - 1] = u[0], u[-1] - voltage_v / self.vt
        jac[0, :] = 0.0
        jac[n - 1, :] = 0.0
        jac[0, 0] = jac[n - 1, n - 1] = 1.0
        du = self.d1 @ u
        for s in range(m):
            rows = slice(n * (s + 1), n * (s + 2))
            drive = self.d1 @ w[s] + self.z[s] * du
            g = c[s] * drive
            raw = self.d1 @ g
            dg_dw = np.diag(c[s] * drive) + c[s][:, None] * self.d1
            dg_du = self.z[s] * c[s][:, None] * self.d1
            # Each balance divided by its concentration at the point.
            r[rows] = raw / c[s]
            jac[rows, rows] = (self.d1 @ dg_dw) / c[s][:, None] - np.diag(raw / c[s])
            jac[rows, :n] = (self.d1 @ dg_du) / c[s][:, None]
            first, last = n * (s + 1), n * (s + 2) - 1
            r[first], r[last] = w[s][0] - math.log(self.c_out[s]), w[s][-1] - math.log(self.c_in[s])
            jac[first, :] = 0.0
            jac[last, :] = 0.0
            jac[first, first] = jac[last, last] = 1.0
        return r, jac

    def newton(self, y, voltage_v, charge_fraction=1.0):
        for _ in range(100):
            r, jac = self.residual_and_jacobian(y, voltage_v, charge_fraction)
            step = np.linalg.solve(jac, -r)
            largest = np.max(np.abs(step))
            y = y + (step if largest <= 2.0 else step * (2.0 / largest))
            if largest < 1e-13:
                return y
        raise RuntimeError(f"no convergence at {voltage_v} V")

    def start(self):
        n = self.n + 1
        parts = [np.zeros(n)]
        for s in range(len(SPECIES)):
            parts.append(np.log(self.c_out[s]) * (1 - self.x) + np.log(self.c_in[s]) * self.x)
        return np.concatenate(parts)

    def currents(self, y):
        """Current (pA) and outward fluxes (ions/s), the flux of each species averaged over the
        points (it is the same at every point of a solution)."""
        n, m = self.n + 1, len(SPECIES)
        u, w = y[:n], y[n:].reshape(m, n)
        du = self.d1 @ u
        fluxes = []
        for s in range(m):
            j = -(self.d_m2_s[s] / self.length_m) * np.exp(w[s]) * (self.d1 @ w[s] + self.z[s] * du)
            fluxes.append(-j * self.area_m2 * NA)
        fluxes = np.array(fluxes)
        spread = np.max(np.abs(fluxes - fluxes.mean(axis=1, keepdims=True)), axis=1)
        mean = fluxes.mean(axis=1)
        current = E * float(self.z @ mean) * 1e12
        return current, mean, spread


def solve_ramp(points):
    pore = Pore(points)
    y = pore.newton(pore.start(), 0.0, 0.0)
    for fraction in (0.1, 0.2, 0.4, 0.7, 1.0):
        y = pore.newton(y, 0.0, fraction)
    at_rest = y
    rows = {}
    for direction in (1, -1):
        y = at_rest
        for v in sorted((v for v in VOLTAGES_MV if v * direction >= 0), key=abs):
            y = pore.newton(y, v / 1000.0)
            rows[v] = pore.currents(y)
    return rows


def main():
    fine, finer = solve_ramp(96), solve_ramp(128)
    worst = max(abs(fine[v][0] - finer[v][0]) / abs(finer[v][0]) for v in VOLTAGES_MV)
    print("# Charged PNP pore with Na+, Cl- and Ca2+ by Chebyshev collocation "
          "(tests/pnp_model/mixture_reference.py)")
    print(f"# radius {RADIUS_A} A, length {LENGTH_A} A, uniform wall charge {WALL_CHARGE_E} e, "
          f"eps_r {EPS_R}, {TEMPERATURE_K} K")
    for name, z, d, cin, cout in SPECIES:
        print(f"# {name} valence {z} D {d} cm2/s internal {cin} M external {cout} M")
    print(f"# 96 against 128 points: largest relative change of the current {worst:.1e}")
    print("# voltage_mV current_pA " + " ".join(f"flux_{s[0]}_per_s" for s in SPECIES))
    for v in VOLTAGES_MV:
        current, fluxes, _ = finer[v]
        print(f"{v:.1f} {current:.12e} " + " ".join(f"{f:.12e}" for f in fluxes))
    if worst > 1e-7:
        sys.exit("the collocation has not converged with the number of points")


if __name__ == "__main__":
    main()
