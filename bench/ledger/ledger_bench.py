#!/usr/bin/python3
"""Times quorvane-ledger over generated month-end ledgers: CSV side by side with `wc -l` over the
same file (the cost of just reading it), and a 200,000-row workbook in Excel's layout side by
side with the obvious Python program for the job (peer_openpyxl.py: openpyxl, the rule in double
arithmetic). Reports rows per second, the ratio to the baseline, and the peak memory of each run.

    bench/ledger/ledger_bench.py [build/native/ledger/quorvane-ledger] [--rows 1000000]
        [--memory-rows 10000000] [--rounds 5] [--workbook-rows 200000] [--peer-rounds 2]
        [--dir DIR] [--cache DIR]

Without the program only the peer is timed. Each round runs every command once, in turn, so that
a noisy machine slows all alike (the peer, which takes about half a minute, in the first
--peer-rounds rounds only); the figures are the medians. When the program has the option
--no-working, each of its figures is measured with the 明细 column and without it.

The ledgers are realistic: a date, a salesperson, a customer, the four selections (levels S1 to
S7 as often as bands), prices with cents, quantities, a team commission on S4-S7 rows, and a
note that is sometimes quoted because it holds a comma or a quote. The workbook (see
make_workbook.py) is made once and kept in the cache folder (default: build/bench-cache).
"""
import argparse
import hashlib
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_workbook  # noqa: E402

PEER = os.path.join(HERE, "peer_openpyxl.py")
DEBIAN_PYTHON = "/usr/bin/python3"  # the Python that has openpyxl
# Goals on this machine (2 cores): rows a second end to end, the share of the peer's time, and
# the peak memory of a workbook run; rows a second for CSV.
WORKBOOK_ROWS_PER_SECOND, PEER_RATIO, PEAK_MIB, CSV_ROWS_PER_SECOND = 150_000, 0.05, 64, 2_000_000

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
    """Wall time, processor time, peak resident memory (KiB) and exit code of one run, and what
    it wrote to standard error, as GNU time reports them: the peak that Python's own rusage
    gives a child includes the Python process it was forked from."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        process = subprocess.run(
            ["/usr/bin/time", "-o", report.name, "-f", "%U %S %M"] + command,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        elapsed = time.perf_counter() - start
        user, system, peak = report.read().split()[-3:]
    return {"seconds": elapsed, "cpu": float(user) + float(system), "peak": int(peak),
            "code": process.returncode, "said": process.stderr.decode(errors="replace")}


def succeeded(run, command):
    if run["code"] not in (0, 1):
        sys.exit(f"{command[0]} failed with {run['code']}: {run['said']}")
    return run


def working_variants(program):
    """The program's options for 明细 on and off, when it has them."""
    usage = subprocess.run([program, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           check=False).stdout.decode(errors="replace")
    if "--no-working" in usage:
        return [("明细 on", []), ("明细 off", ["--no-working"])]
    return [("", [])]


def measure(program, options, path, rows, rounds):
    size = os.path.getsize(path)
    out = path + ".out"
    ours, processor, baseline, memory = [], [], [], []
    for _ in range(rounds):
        command = ["wc", "-l", path]
        baseline.append(succeeded(timed(command), command)["seconds"])
        command = [program, "-q", *options, path, "-o", out]
        run = succeeded(timed(command), command)
        ours.append(run["seconds"])
        processor.append(run["cpu"])
        memory.append(run["peak"])
    os.remove(out)
    # GNU time counts processor time in hundredths of a second.
    mine, base, cpu = (statistics.median(ours), statistics.median(baseline),
                       max(statistics.median(processor), 0.01))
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


def cached_workbook(folder, rows):
    """The benchmark workbook of `rows` rows, made once per version of its generator."""
    with open(make_workbook.__file__, "rb") as generator:
        version = hashlib.sha256(generator.read()).hexdigest()[:12]
    path = os.path.join(folder, f"ledger-{rows}-{version}.xlsx")
    if not os.path.exists(path):
        os.makedirs(folder, exist_ok=True)
        print(f"making {path} ...", flush=True)
        make_workbook.write_workbook(path + ".part", rows)
        os.replace(path + ".part", path)
    return path


def measure_workbook(program, variants, path, rows, rounds, peer_rounds, folder):
    """The program (each variant) and the peer on the workbook, taking turns in each round."""
    runs = {label: [] for label, _ in variants} if program else {}
    peer = []
    refused = None
    for round_ in range(max(rounds if program else 0, peer_rounds)):
        for label, options in variants if program and not refused and round_ < rounds else []:
            run = timed([program, "-q", *options, path, "-o",
                         os.path.join(folder, "ledger-out.xlsx")])
            if run["code"] not in (0, 1):
                refused = f"exit code {run['code']}: {run['said'].strip()}"
                break
            runs[label].append(run)
        if round_ < peer_rounds:
            command = [DEBIAN_PYTHON, PEER, path, os.path.join(folder, "peer-out.xlsx")]
            peer.append(succeeded(timed(command), command))
    return runs, peer, refused


def report_workbook(path, rows, runs, peer, refused):
    sheet = zipfile.ZipFile(path).getinfo("xl/worksheets/sheet1.xml")
    print(f"{rows:,}-row workbook in Excel's layout: {sheet.file_size / 1e6:,.1f} MB of sheet XML,"
          f" {os.path.getsize(path) / 1e6:,.1f} MB packed")
    peer_seconds = statistics.median(r["seconds"] for r in peer) if peer else None
    if peer:
        peer_cpu = statistics.median(r["cpu"] for r in peer)
        print(f"  peer (openpyxl, {len(peer)} rounds): rows/s {rows / peer_seconds:,.0f}, "
              f"rows/s of processor time {rows / peer_cpu:,.0f}, seconds {peer_seconds:,.2f}, "
              f"peak MiB {max(r['peak'] for r in peer) / 1024:,.1f}")
    if refused:
        print(f"  quorvane-ledger does not read this workbook: {refused}")
    for label, measured in runs.items():
        if not measured:
            continue
        seconds = statistics.median(r["seconds"] for r in measured)
        cpu = max(statistics.median(r["cpu"] for r in measured), 0.01)
        peak = max(r["peak"] for r in measured) / 1024
        line = (f"  quorvane-ledger{' (' + label + ')' if label else ''} ({len(measured)} rounds): "
                f"rows/s {rows / seconds:,.0f} (goal {WORKBOOK_ROWS_PER_SECOND:,}), "
                f"rows/s of processor time {rows / cpu:,.0f}, seconds {seconds:,.2f}, "
                f"peak MiB {peak:,.1f} (goal under {PEAK_MIB})")
        if peer_seconds:
            line += f", share of the peer's time {seconds / peer_seconds:.4f} (goal {PEER_RATIO})"
        print(line)


def main():
    if not os.path.exists("/usr/bin/time"):
        sys.exit("needs GNU time for the peak memory: apt-get install time")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", help="quorvane-ledger (without it: the peer only)")
    parser.add_argument("--rows", type=int, default=1_000_000,
                        help="rows of the CSV ledgers (0: skip)")
    parser.add_argument("--memory-rows", type=int, default=10_000_000,
                        help="rows of the ledger that only the peak memory is measured on (0: skip)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--workbook-rows", type=int, default=200_000,
                        help="rows of the workbook (0: skip)")
    parser.add_argument("--peer-rounds", type=int, default=2)
    parser.add_argument("--dir", default=None)
    parser.add_argument("--cache", default=os.path.join(HERE, "..", "..", "build", "bench-cache"))
    args = parser.parse_args()
    variants = working_variants(args.program) if args.program else []
    with tempfile.TemporaryDirectory(dir=args.dir) as folder:
        for label, options in variants if args.rows else []:
            for encoding, name in (("gbk", "GBK"), ("utf-8", "UTF-8 with BOM")):
                path = os.path.join(folder, f"ledger-{encoding}.csv")
                write_ledger(path, args.rows, encoding)
                result = measure(args.program, options, path, args.rows, args.rounds)
                print(f"{args.rows:,} rows, {name}{', ' + label if label else ''}: "
                      + ", ".join(f"{key} {value:,.2f}" for key, value in result.items())
                      + f" (goal {CSV_ROWS_PER_SECOND:,} rows/s)")
                os.remove(path)
        if args.program and args.memory_rows:
            path = os.path.join(folder, "ledger-large.csv")
            write_ledger(path, args.memory_rows, "utf-8")
            result = measure(args.program, variants[0][1], path, args.memory_rows, 1)
            print(f"{args.memory_rows:,} rows, UTF-8 with BOM: "
                  + ", ".join(f"{key} {value:,.2f}" for key, value in result.items()))
            os.remove(path)
        if args.workbook_rows:
            path = cached_workbook(os.path.abspath(args.cache), args.workbook_rows)
            runs, peer, refused = measure_workbook(args.program, variants, path,
                                                   args.workbook_rows, args.rounds,
                                                   args.peer_rounds, folder)
            report_workbook(path, args.workbook_rows, runs, peer, refused)


if __name__ == "__main__":
    main()
