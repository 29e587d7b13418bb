#!/usr/bin/env python3
"""Reference values for the barrier solver's expected-output test.

Solves the three-state scheme (site empty, ion 1 bound, ion 2 bound) at 50 digits by
elimination of the steady-state equations with one replaced by normalisation, using the
Eyring rates directly, and prints occupancy, net, ion-1 and ion-2 current (pA) per voltage.
Run by hand: python3 s3noftv2_reference.py
"""
import mpmath as mp

mp.mp.dps = 50
e = mp.mpf("1.602176634e-19")
kB = mp.mpf("1.380649e-23")
h = mp.mpf("6.62607015e-34")
T = mp.mpf("296.15")
nu = kB * T / h


def rates(G, d, z, u, c_out_M, c_in_M):
    G1, G2, G3 = G
    d2, d3, d4 = d
    k_os = nu * c_out_M * mp.exp(-(G1 + z * d2 * u))
    k_so = nu * mp.exp(-(G1 - G2) - z * (d2 - d3) * u)
    k_si = nu * mp.exp(-(G3 - G2) - z * (d4 - d3) * u)
    k_is = nu * c_in_M * mp.exp(-(G3 + z * (d4 - 1) * u))
    return k_os, k_so, k_si, k_is


def point(ga, gb, d, za, zb, v_mV, conc_mM):
    a_out, b_out, a_in, b_in = [mp.mpf(c) / 1000 for c in conc_mM]
    u = e * (mp.mpf(v_mV) / 1000) / (kB * T)
    ra = rates([mp.mpf(x) for x in ga], [mp.mpf(x) for x in d], za, u, a_out, a_in)
    rb = rates([mp.mpf(x) for x in gb], [mp.mpf(x) for x in d], zb, u, b_out, b_in)
    # States E, A, B. Rows: dP_A/dt = 0, dP_B/dt = 0, P_E + P_A + P_B = 1.
    M = mp.matrix([[ra[0] + ra[3], -(ra[1] + ra[2]), 0],
                   [rb[0] + rb[3], 0, -(rb[1] + rb[2])],
                   [1, 1, 1]])
    for row in range(2):  # rows scaled to order 1: an excluded ion's rates are ~1e-200
        scale = max(abs(M[row, col]) for col in range(3))
        for col in range(3):
            M[row, col] /= scale
    pE, pA, pB = mp.lu_solve(M, mp.matrix([0, 0, 1]))
    jA = pA * ra[1] - pE * ra[0]
    jB = pB * rb[1] - pE * rb[0]
    iA = za * e * jA * mp.mpf(10) ** 12
    iB = zb * e * jB * mp.mpf(10) ** 12
    return 1 - pE, iA + iB, iA, iB


CASES = {
    "two_ions": dict(ga=(6, -3, 8), gb=(7, -5, 9), d=(0.25, 0.45, 0.7), za=1, zb=2,
                     conc=(100, 10, 150, 0.1)),
    "excluded_ion_2": dict(ga=(8, -2, 10), gb=(500, -0.01, 500), d=(0.2, 0.5, 0.8), za=1,
                           zb=2, conc=(100, 0.1, 100, 0.1)),
}

for name, c in CASES.items():
    print(name)
    for v in (-100, -50, 0, 50, 100):
        occ, net, ia, ib = point(c["ga"], c["gb"], c["d"], c["za"], c["zb"], v, c["conc"])
        print("  {%d, %s, %s, %s, %s}," % (v, mp.nstr(occ, 12), mp.nstr(net, 12),
                                            mp.nstr(ia, 12), mp.nstr(ib, 12)))
