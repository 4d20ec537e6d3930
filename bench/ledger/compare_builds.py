#!/usr/bin/python3
"""Times two builds of quorvane-ledger side by side on the same ledgers: the 200,000-row
workbook of ledger_bench.py and, with --csv-rows, a generated CSV ledger. In each round both
programs run once on each file, in turn (which goes first alternates), so that a noisy, shared
machine slows both alike; the figure that counts is the median of the per-round ratios of the
new build's time to the baseline's, with each build's peak memory.

    bench/ledger/compare_builds.py BASELINE NEW [--rounds 9] [--workbook-rows 200000]
        [--csv-rows 1000000] [--cache build/bench-cache]

Exit code 0 always: the figures are for reading (and for the notes of a change), not a test.
"""
import argparse
import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ledger_bench  # noqa: E402


def compare(baseline, new, path, rounds, folder):
    """Per-round times and peak memory of both programs on one file."""
    runs = {"baseline": [], "new": []}
    ratios = []
    for round_ in range(rounds):
        order = [("baseline", baseline), ("new", new)]
        if round_ % 2:
            order.reverse()
        times = {}
        for label, program in order:
            output = os.path.join(folder, "out" + os.path.splitext(path)[1])
            command = [program, "-q", path, "-o", output]
            run = ledger_bench.succeeded(ledger_bench.timed(command), command)
            runs[label].append(run)
            times[label] = run["seconds"]
        ratios.append(times["new"] / times["baseline"])
    return runs, ratios


def report(name, runs, ratios):
    print(f"\n{name}")
    for label in ("baseline", "new"):
        seconds = [run["seconds"] for run in runs[label]]
        peak = max(run["peak"] for run in runs[label]) / 1024
        print(f"  {label:8}  median {statistics.median(seconds):7.3f} s  "
              f"(min {min(seconds):.3f}, max {max(seconds):.3f})  peak {peak:6.1f} MiB")
    print(f"  new / baseline, median of {len(ratios)} rounds: {statistics.median(ratios):.3f} "
          f"(rounds: {', '.join(f'{r:.3f}' for r in ratios)})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("baseline")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--workbook-rows", type=int, default=200_000)
    parser.add_argument("--csv-rows", type=int, default=0)
    parser.add_argument("--cache", default=os.path.join(HERE, "..", "..", "build", "bench-cache"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        if args.workbook_rows:
            book = ledger_bench.cached_workbook(args.cache, args.workbook_rows)
            runs, ratios = compare(args.baseline, args.new, book, args.rounds, folder)
            report(f"workbook, {args.workbook_rows:,} rows ({os.path.getsize(book) / 1e6:.1f} MB)",
                   runs, ratios)
        if args.csv_rows:
            csv = os.path.join(folder, "ledger.csv")
            ledger_bench.write_ledger(csv, args.csv_rows, "utf-8")
            runs, ratios = compare(args.baseline, args.new, csv, args.rounds, folder)
            report(f"CSV, {args.csv_rows:,} rows ({os.path.getsize(csv) / 1e6:.1f} MB)", runs,
                   ratios)


if __name__ == "__main__":
    main()
