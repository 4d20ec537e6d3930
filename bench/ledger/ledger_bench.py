#!/usr/bin/env python3
"""Times quorvane-ledger over generated month-end ledgers, side by side with `wc -l` over the
same file (the cost of just reading it), and reports rows per second, MB per second, the ratio
to `wc -l` and the peak memory of the run.

    bench/ledger/ledger_bench.py build/native/ledger/quorvane-ledger [--rows 1000000]
        [--memory-rows 10000000] [--rounds 5] [--dir DIR]

Each round runs both commands once, alternately, so that a noisy machine slows both alike; the
figures are the medians. The ledgers are realistic: a date, a salesperson, a customer, the four
selections (levels S1 to S7 as often as bands), prices with cents, quantities, a team commission
on S4-S7 rows, and a note that is sometimes quoted because it holds a comma or a quote.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

PEOPLE = ["周晓岚", "林子墨", "郑雨桐", "何嘉树", "宋知远", "顾念安", "沈若溪", "陆清和"]
CUSTOMERS = ["青禾超市", "远帆物流", "北辰银行", "南溪医院", "西岭电力", "东湖证券", "云栖商贸"]
NOTES = ["", "", "", "季度续约", "客户说：\"下月加量\"", "分两批,月底结清", "首单"]
HEADER = "日期,销售员,客户,平台类型,短信类型,销售类型,客户类型,单价,数量,团提,备注"


def field(text):
    if any(c in text for c in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def sample_rows(count, seed):
    rng = random.Random(seed)
    rows = []
    for _ in range(count):
        level = rng.choice(["S1", "S2", "S3", "S4", "S5", "S6", "S7", "S1-S3", "S4-S7"])
        senior = level in ("S4", "S5", "S6", "S7", "S4-S7")
        cells = [
            f"2026-11-{rng.randint(1, 30):02d}",
            rng.choice(PEOPLE),
            rng.choice(CUSTOMERS),
            rng.choice(["正规", "四大"]),
            rng.choice(["商超", "行业"]),
            level,
            rng.choice(["新客户", "老客户"]),
            f"{rng.randint(2, 9)}.{rng.randint(0, 99):02d}" if rng.random() < 0.7 else
            f"0.0{rng.randint(30, 99)}",
            str(rng.choice([100, 500, 1000, 2000, 5000, 10000, 20000, rng.randint(1, 99999)])),
            str(rng.randint(0, 500)) if senior else "",
            rng.choice(NOTES),
        ]
        rows.append(",".join(field(c) for c in cells))
    return rows


def write_ledger(path, rows, encoding):
    """Writes `rows` data rows, repeating a block of distinct ones, as Excel saves them."""
    block = sample_rows(10000, 936)
    text_block = ("\r\n".join(block) + "\r\n").encode(encoding)
    with open(path, "wb") as out:
        if encoding == "utf-8":
            out.write(b"\xef\xbb\xbf")
        out.write((HEADER + "\r\n").encode(encoding))
        full, rest = divmod(rows, len(block))
        for _ in range(full):
            out.write(text_block)
        if rest:
            out.write(("\r\n".join(block[:rest]) + "\r\n").encode(encoding))


def timed(command):
    """Wall time, processor time and peak resident memory (KiB) of one run, as GNU time
    reports them: the peak that Python's own rusage gives a child includes the Python process
    it was forked from."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        process = subprocess.run(
            ["/usr/bin/time", "-o", report.name, "-f", "%U %S %M"] + command,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        elapsed = time.perf_counter() - start
        if process.returncode not in (0, 1):
            sys.exit(f"{command[0]} failed with {process.returncode}: {process.stderr.decode()}")
        user, system, peak = report.read().split()[-3:]
    return elapsed, float(user) + float(system), int(peak)


def measure(program, path, rows, rounds):
    size = os.path.getsize(path)
    out = path + ".out"
    ours, processor, baseline, memory = [], [], [], []
    for _ in range(rounds):
        seconds, _, _ = timed(["wc", "-l", path])
        baseline.append(seconds)
        seconds, cpu, peak = timed([program, "-q", path, "-o", out])
        ours.append(seconds)
        processor.append(cpu)
        memory.append(peak)
    os.remove(out)
    mine, base, cpu = (statistics.median(ours), statistics.median(baseline),
                       statistics.median(processor))
    # Wall time includes flushing the output to the disk before it is renamed into place;
    # processor time is what a shared, busy machine disturbs least.
    return {
        "rows/s": rows / mine,
        "MB/s": size / 1e6 / mine,
        "rows/s of processor time": rows / cpu,
        "seconds": mine,
        "wc -l seconds": base,
        "ratio to wc -l": mine / base,
        "peak MiB": max(memory) / 1024,
        "file MB": size / 1e6,
    }


def main():
    if not os.path.exists("/usr/bin/time"):
        sys.exit("needs GNU time for the peak memory: apt-get install time")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--memory-rows", type=int, default=10_000_000,
                        help="rows of the ledger that only the peak memory is measured on (0: skip)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=args.dir) as folder:
        for encoding, name in (("gbk", "GBK"), ("utf-8", "UTF-8 with BOM")):
            path = os.path.join(folder, f"ledger-{encoding}.csv")
            write_ledger(path, args.rows, encoding)
            result = measure(args.program, path, args.rows, args.rounds)
            print(f"{args.rows:,} rows, {name}: "
                  + ", ".join(f"{key} {value:,.2f}" for key, value in result.items()))
            os.remove(path)
        if args.memory_rows:
            path = os.path.join(folder, "ledger-large.csv")
            write_ledger(path, args.memory_rows, "utf-8")
            result = measure(args.program, path, args.memory_rows, 1)
            print(f"{args.memory_rows:,} rows, UTF-8 with BOM: "
                  + ", ".join(f"{key} {value:,.2f}" for key, value in result.items()))


if __name__ == "__main__":
    main()
