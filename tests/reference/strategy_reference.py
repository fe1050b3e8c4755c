#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Varigon developers
#
# Figures for tests/strategy_test.cpp, computed apart from the C++ code: the
# model of a position written again from its description, with brute-force
# searches (a dense even grid, bisection, golden section) in place of the
# library's sampling. Only the standard library.
# Run as: python3 tests/reference/strategy_reference.py
import math
from datetime import date

YEARS_PER_DAY = 1 / 360
THETA_STEP = 0.00277


def cnd(x):
    # Abramowitz and Stegun 26.2.17, the polynomial the engine uses.
    if x > 6:
        return 1.0
    if x < -6:
        return 0.0
    t = 1 / (1 + 0.2316419 * abs(x))
    z = 0.3989423 * math.exp(-x * x / 2)
    p = t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))))
    e = 1 - z * p
    return e if x >= 0 else 1 - e


def bs(call, S, K, r, v, T):
    if S <= 0:
        return 0.0 if call else K * math.exp(-r * T) - S
    d1 = (math.log(S / K) + (r + v * v / 2) * T) / (v * math.sqrt(T))
    d2 = d1 - v * math.sqrt(T)
    if call:
        return S * cnd(d1) - K * math.exp(-r * T) * cnd(d2)
    return K * math.exp(-r * T) * cnd(-d2) - S * cnd(-d1)


def greeks(call, S, K, r, v, T):
    sT = math.sqrt(T)
    d1 = (math.log(S / K) + (r + v * v / 2) * T) / (v * sT)
    d2 = d1 - v * sT
    dens = math.exp(-d1 * d1 / 2) / math.sqrt(2 * math.pi)
    delta = cnd(d1) if call else cnd(d1) - 1
    gamma = dens / (S * v * sT)
    theta = bs(call, S, K, r, v, T - THETA_STEP) - bs(call, S, K, r, v, T)
    vega = S * dens * sT
    rho = K * T * math.exp(-r * T) * (cnd(d2) if call else -cnd(-d2))
    return delta, gamma, theta, vega, rho


class Market:
    def __init__(self, S, r, v, D, ddate, today):
        self.S, self.r, self.v, self.D, self.ddate, self.today = S, r, v, D, ddate, today

    def paid(self):
        return self.D != 0 and self.ddate is not None and self.ddate > self.today


def days(a, b):
    return (b - a).days


# kind 'C', 'P' or 'S'; side +1 bought, -1 sold; expiration a date; vol 0 takes the market's
class Leg:
    def __init__(self, kind, side, qty, K, exp, vol, entry):
        self.kind, self.side, self.qty, self.K, self.exp, self.vol, self.entry = kind, side, qty, K, exp, vol, entry


def value(leg, m, on, x, shift):
    if leg.kind == 'S':
        return x
    call = leg.kind == 'C'
    if on >= leg.exp:
        return max(x - leg.K, 0.0) if call else max(leg.K - x, 0.0)
    adj = x
    if m.paid() and on < m.ddate < leg.exp:
        adj = x - m.D * math.exp(-m.r * days(on, m.ddate) * YEARS_PER_DAY)
    vol = (leg.vol if leg.vol != 0 else m.v) + shift
    return bs(call, adj, leg.K, m.r, vol, days(on, leg.exp) * YEARS_PER_DAY)


def profit(legs, m, on, x, shift=0.0):
    total = 0.0
    for leg in legs:
        v = value(leg, m, on, x, shift)
        if leg.kind == 'S':
            if m.paid() and on >= m.ddate:
                v += m.D
            total += leg.side * leg.qty * (v - leg.entry)
        else:
            total += leg.side * leg.qty * 100 * (v - leg.entry)
    return total


def summary(legs, m, shift=0.0):
    E = min(l.exp for l in legs if l.kind != 'S')
    f = lambda x: profit(legs, m, E, x, shift)
    slope = sum(l.side * l.qty * (100 if l.kind == 'C' else 1) for l in legs if l.kind != 'P')
    strikes = sorted(l.K for l in legs if l.kind != 'S')
    top = 4 * max(strikes[-1], m.S)
    n = 40000
    grid = sorted(set([top * i / n for i in range(n + 1)] + strikes))
    ys = [f(x) for x in grid]
    zero = 1e-7
    ys = [0.0 if abs(y) < zero else y for y in ys]

    def golden(a, b, sign):
        g = (math.sqrt(5) - 1) / 2
        for _ in range(200):
            c, d = b - g * (b - a), a + g * (b - a)
            if sign * f(c) >= sign * f(d):
                b = d
            else:
                a = c
        return (a + b) / 2

    hi, lo = max(ys), min(ys)
    for i in range(1, len(grid) - 1):
        if ys[i] >= ys[i - 1] and ys[i] >= ys[i + 1] and not (ys[i] == ys[i - 1] == ys[i + 1]):
            hi = max(hi, f(golden(grid[i - 1], grid[i + 1], 1)))
        if ys[i] <= ys[i - 1] and ys[i] <= ys[i + 1] and not (ys[i] == ys[i - 1] == ys[i + 1]):
            lo = min(lo, f(golden(grid[i - 1], grid[i + 1], -1)))
    maxp = None if slope > 0 else hi
    maxl = None if slope < 0 else -lo

    bes = []
    i = 0
    while i < len(grid):
        if ys[i] == 0:
            j = i
            while j + 1 < len(grid) and ys[j + 1] == 0:
                j += 1
            bes.append(grid[i])
            if j > i and not (j == len(grid) - 1 and slope == 0):
                bes.append(grid[j])
            i = j + 1
            continue
        if i + 1 < len(grid) and ys[i + 1] != 0 and (ys[i] > 0) != (ys[i + 1] > 0):
            a, b = grid[i], grid[i + 1]
            for _ in range(200):
                c = (a + b) / 2
                if (f(c) > 0) == (ys[i] > 0):
                    a = c
                else:
                    b = c
            bes.append((a + b) / 2)
        i += 1
    if ys[-1] != 0 and slope != 0 and (ys[-1] > 0) != (slope > 0):
        bes.append(grid[-1] - ys[-1] / slope)

    T = days(m.today, E) * YEARS_PER_DAY
    v = m.v + shift
    start = m.S
    if m.paid() and m.ddate <= E:
        start -= m.D * math.exp(-m.r * days(m.today, m.ddate) * YEARS_PER_DAY)
    cdf = lambda x: cnd((math.log(x / start) - (m.r - v * v / 2) * T) / (v * math.sqrt(T)))
    edges = [0.0] + bes + [math.inf]
    pop = 0.0
    for a, b in zip(edges, edges[1:]):
        probe = (a + b) / 2 if b != math.inf else 2 * a + 1
        if f(probe) > zero:
            pop += (1.0 if b == math.inf else cdf(b)) - (0.0 if a == 0 else cdf(a))

    net = sum(l.side * l.qty * (100 if l.kind != 'S' else 1) * l.entry for l in legs)
    g = [0.0] * 5
    for l in legs:
        w = l.side * l.qty
        if l.kind == 'S':
            g[0] += w
            continue
        adj = m.S
        if m.paid() and m.ddate < l.exp:
            adj -= m.D * math.exp(-m.r * days(m.today, m.ddate) * YEARS_PER_DAY)
        vol = (l.vol if l.vol != 0 else m.v) + shift
        d, ga, th, ve, rh = greeks(l.kind == 'C', adj, l.K, m.r, vol, days(m.today, l.exp) * YEARS_PER_DAY)
        for k, x in enumerate((d, ga, th, ve / 100, rh / 100)):
            g[k] += 100 * w * x
    return net, maxp, maxl, bes, pop, g


def opt(x):
    return 'std::nullopt' if x is None else '%.10g' % x


def show(name, legs, m, shift=0.0):
    net, maxp, maxl, bes, pop, g = summary(legs, m, shift)
    print('    {"%s", %.10g, %s, %s, {%s}, %.9f, {%s}},' % (
        name, net, opt(maxp), opt(maxl), ', '.join('%.10g' % b for b in bes), pop,
        ', '.join('%.10g' % x for x in g)))


TODAY = date(2026, 3, 2)
EXP = date(2026, 4, 17)       # 46 days
LATER = date(2026, 5, 15)     # four weeks on
PAY = date(2026, 3, 22)       # 20 days
M = Market(103.7, 0.05, 0.25, 1.2, PAY, TODAY)


def entry(kind, K, exp):
    return value(Leg(kind, 1, 1, K, exp, 0, 0), M, TODAY, M.S, 0.0)


def L(kind, side, K, exp=EXP, qty=None):
    q = qty if qty is not None else (100 if kind == 'S' else 1)
    return Leg(kind, side, q, K, exp, 0, entry(kind, K, exp) if kind != 'S' else M.S)


# Strikes: round prices 5 apart around 103.7, the nearest 105.
PRESETS = [
    ('LongCall', [L('C', 1, 105)]),
    ('LongPut', [L('P', 1, 105)]),
    ('CoveredCall', [L('S', 1, 0), L('C', -1, 110)]),
    ('ProtectivePut', [L('S', 1, 0), L('P', 1, 100)]),
    ('Collar', [L('S', 1, 0), L('P', 1, 100), L('C', -1, 110)]),
    ('BullCallSpread', [L('C', 1, 105), L('C', -1, 110)]),
    ('BearPutSpread', [L('P', -1, 100), L('P', 1, 105)]),
    ('BullPutSpread', [L('P', 1, 100), L('P', -1, 105)]),
    ('BearCallSpread', [L('C', -1, 105), L('C', 1, 110)]),
    ('LongStraddle', [L('P', 1, 105), L('C', 1, 105)]),
    ('ShortStraddle', [L('P', -1, 105), L('C', -1, 105)]),
    ('LongStrangle', [L('P', 1, 100), L('C', 1, 110)]),
    ('LongCallButterfly', [L('C', 1, 100), L('C', -1, 105, qty=2), L('C', 1, 110)]),
    ('IronButterfly', [L('P', 1, 100), L('P', -1, 105), L('C', -1, 105), L('C', 1, 110)]),
    ('IronCondor', [L('P', 1, 95), L('P', -1, 100), L('C', -1, 110), L('C', 1, 115)]),
    ('CalendarCallSpread', [L('C', -1, 105), L('C', 1, 105, LATER)]),
]

if __name__ == '__main__':
    print('// preset legs: kind side qty strike entry')
    for name, legs in PRESETS:
        print('  %s: %s' % (name, '; '.join('%s %+d %d %g %.12g %s' % (l.kind, l.side, l.qty, l.K, l.entry, l.exp)
                                         for l in legs)))
    print('// preset summaries')
    for name, legs in PRESETS:
        show(name, legs, M)
    print('// calendar with the volatility shifted by -0.1 and +0.5')
    cal = dict(PRESETS)['CalendarCallSpread']
    show('shift -0.1', cal, M, -0.1)
    show('shift +0.5', cal, M, 0.5)
    print('// covered call and calendar profit by date and price')
    for name in ('CoveredCall', 'CalendarCallSpread'):
        legs = dict(PRESETS)[name]
        for d in (TODAY, date(2026, 3, 21), PAY, date(2026, 4, 1), EXP):
            for x in (90.0, 103.7, 112.5):
                print('    {"%s", %d, %g, %.10f},' % (name, days(TODAY, d), x, profit(legs, M, d, x)))
    print('// shifted profit of the calendar at day 10, x 100: %.10f' % profit(cal, M, date(2026, 3, 12), 100.0, 0.2))
