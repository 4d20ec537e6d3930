#!/usr/bin/python3
"""Checks the ledger's exact decimal sums against Python's decimal module.

    decimal_sum_check.py DRIVER

Generates groups of 个提 texts in NumberToText's forms ("299.16", "-0.0084", "3e+019",
"1.5e-007") and in the shortest forms that read back as a double ("1.7976931348623157e+308",
"5e-324"), has DRIVER (tests/ledger/decimal_sum_driver.cpp) sum them, and compares each sum's
text and its verdict on the trip through a double with what decimal works out, exactly, on its
own. The groups include commissions whose double sum differs from the exact one, amounts of
every magnitude a double has, sums beyond the double range and below it, and cancellation to
zero and past it.
"""
import decimal
import math
import random
import re
import struct
import subprocess
import sys

# Sums stay below 10^333 and have no digit below 10^-342: 700 digits hold every one exactly, and
# the Inexact trap makes sure that nothing was rounded.
EXACT = decimal.Context(prec=1000, Emax=1000, Emin=-1000, traps=[decimal.Inexact])


def thirteen_digits(value):
    """The value as NumberToText writes it: 13 significant digits, a three-digit exponent."""
    text = "%.13g" % value
    return re.sub(r"e([+-])(\d+)$", lambda m: "e" + m.group(1) + m.group(2).zfill(3), text)


def any_double(rng):
    while True:
        value = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
        if math.isfinite(value):
            return value


def tiny_double(rng):
    """A subnormal or one of the smallest normals."""
    bits = rng.getrandbits(53) | (rng.getrandbits(1) << 63)
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def commission(rng):
    """A 个提 as the rule makes it: (P - base cost) × Q × rate, plus a team part now and then."""
    price = rng.randint(200, 999) / 100 if rng.random() < 0.7 else rng.randint(30, 99) / 1000
    base = rng.choice([0.028, 0.025, 0.045, 0.04])
    quantity = rng.choice([100, 500, 1000, 2000, 5000, 10000, rng.randint(1, 99999)])
    value = (price - base) * quantity * rng.choice([0.3, 0.2])
    if rng.random() < 0.5:
        value += rng.randint(0, 500) * 0.3
    return value


def groups(rng):
    for _ in range(300):
        yield [thirteen_digits(commission(rng)) for _ in range(rng.randint(1, 2000))]
    for _ in range(300):
        yield [thirteen_digits(any_double(rng)) for _ in range(rng.randint(1, 40))]
    for _ in range(200):
        yield [repr(any_double(rng)) for _ in range(rng.randint(1, 40))]
    for _ in range(200):
        yield [rng.choice([thirteen_digits, repr])(tiny_double(rng)) for _ in range(rng.randint(1, 40))]
    for _ in range(100):  # the top of the range: sums beyond the largest double
        yield [thirteen_digits(rng.uniform(1e307, 1.7976931348623157e308)) for _ in range(rng.randint(1, 30))]
    for _ in range(200):  # cancellation to zero, and past it to a small negative
        texts = [thirteen_digits(v) for v in (any_double(rng) if rng.random() < 0.3 else commission(rng)
                                              for _ in range(rng.randint(1, 30)))]
        negated = [t[1:] if t.startswith("-") else "-" + t for t in texts]
        group = texts + negated
        if rng.random() < 0.5:
            group.append(thirteen_digits(-abs(tiny_double(rng)) if rng.random() < 0.5 else -0.0084))
        rng.shuffle(group)
        yield group
    for _ in range(100):  # huge and tiny in one sum
        yield [thirteen_digits(v) for v in (rng.choice([1, -1]) * 10.0 ** rng.randint(-323, 308)
                                            for _ in range(rng.randint(2, 10)))]


def plain(value):
    """The exact decimal in full, without exponent or trailing zeros: "613.32", "-0.0001"."""
    text = format(value, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("0", "-0") else text


def expected_line(texts):
    total = decimal.Decimal(0)
    for text in texts:
        total = EXACT.add(total, EXACT.create_decimal(text))
    nearest = float(total)
    round_trips = math.isfinite(nearest) and decimal.Decimal(repr(nearest)) == total
    verdict = "1" if round_trips else "0"
    return f"{plain(total)} {verdict} {plain(total)} {verdict}", total, nearest


def main():
    driver = sys.argv[1]
    rng = random.Random(20261213)
    cases = list(groups(rng))
    expected = []
    double_differs = 0
    for texts in cases:
        line, total, _ = expected_line(texts)
        expected.append(line)
        double_sum = 0.0
        for t in texts:
            double_sum += float(t)
        if not math.isfinite(double_sum) or decimal.Decimal(repr(double_sum)) != total:
            double_differs += 1
    # What Add must refuse: the texts of values that are not finite, and digits out of range.
    refused = ["1.#INF", "-1.#IND", "1e+333", "1,000"]
    for text in refused:
        cases.append(["299.16", text])
        expected.append("refused " + text)

    run = subprocess.run([driver], input="\n".join(" ".join(c) for c in cases) + "\n",
                         capture_output=True, text=True, check=True)
    actual = run.stdout.splitlines()
    if len(actual) != len(expected):
        print(f"{len(actual)} lines from the driver for {len(expected)} groups")
        return 1
    failures = 0
    for texts, want, got in zip(cases, expected, actual):
        if want != got:
            failures += 1
            if failures <= 5:
                shown = " ".join(texts)
                print(f"group: {shown[:300]}{'…' if len(shown) > 300 else ''}\n"
                      f"  expected: {want[:300]}\n  actual:   {got[:300]}")
    print(f"{len(cases)} groups, {failures} differ; the double sum differs from the exact one "
          f"in {double_differs}")
    # The check is only worth its name if some sums are ones that double arithmetic gets wrong.
    if double_differs < 100:
        print("too few groups whose double sum differs from the exact one")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
