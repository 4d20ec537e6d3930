#!/usr/bin/python3
"""Checks that LibreOffice Calc opens a workbook quorvane-ledger wrote and sees in it what it
sees in the input: both are converted to CSV, every sheet, headless.

    check_libreoffice.py INPUT OUTPUT --profile DIR

The conversion of the output must succeed without complaint (exit code 0, no error printed, a
CSV file for every sheet) and each sheet's cells, as LibreOffice shows them, must be those of
the input, line by line; the ledger sheet may differ only in its output columns (个提, 提示,
明细) from the header down, and a totals sheet (汇总) may be new. Conversions that share a
profile must not run at once: ctest runs these checks one at a time (RESOURCE_LOCK).

Prints each problem found and exits 1 if there is any.
"""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

import sheets

# Comma, double quote, UTF-8, cells as shown, every sheet to a file of its own.
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
TIMEOUT_SECONDS = 180


# Conversions of inputs already made in this process, by path, size and time of change.
_converted = {}


def convert(path, profile, folder):
    """{sheet name: rows} of the workbook as LibreOffice converts it, or a complaint (str)."""
    status = os.stat(path)
    key = (os.path.abspath(path), status.st_size, status.st_mtime_ns)
    if key not in _converted:
        _converted[key] = _convert(path, profile, folder)
    return _converted[key]


def _convert(path, profile, folder):
    source = os.path.join(folder, "book" + os.path.splitext(path)[1])
    shutil.copyfile(path, source)
    outdir = os.path.join(folder, "csv")
    try:
        process = subprocess.run(
            ["soffice", f"-env:UserInstallation=file://{os.path.abspath(profile)}", "--headless",
             "--convert-to", CSV_FILTER, "--outdir", outdir, source],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS,
            check=False)
    except subprocess.TimeoutExpired:
        return f"LibreOffice did not finish converting {path} in {TIMEOUT_SECONDS} s"
    said = process.stdout.decode(errors="replace")
    complaints = [line for line in said.splitlines()
                  if "error" in line.lower() and "javaldx" not in line]
    if process.returncode != 0 or complaints:
        return f"LibreOffice failed on {path} (exit code {process.returncode}): {said.strip()}"
    books = {}
    prefix = "book-"
    for name in os.listdir(outdir) if os.path.isdir(outdir) else []:
        if name.startswith(prefix) and name.endswith(".csv"):
            with open(os.path.join(outdir, name), encoding="utf-8", newline="") as rows:
                books[name[len(prefix):-len(".csv")]] = list(csv.reader(rows))
    return books


def check(input_path, output_path, profile):
    problems = []
    try:
        found = sheets.find_ledger_sheet(sheets.Package(output_path))
        if found is None:
            problems.append("no sheet of the output has a header with 个提 and 提示")
    except Exception as error:  # LibreOffice is still asked what it makes of the file
        found = None
        problems.append(f"cannot find the ledger sheet: {type(error).__name__}: {error}")
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "in"))
        os.mkdir(os.path.join(folder, "out"))
        before = convert(input_path, profile, os.path.join(folder, "in"))
        after = convert(output_path, profile, os.path.join(folder, "out"))
    for converted in (before, after):
        if isinstance(converted, str):
            return problems + [converted]
    new_sheets = [name for name in after if name not in before]
    if any(not sheets.TOTALS_SHEET.match(name) for name in new_sheets) or len(new_sheets) > 1:
        problems.append(f"LibreOffice sees the new sheets {new_sheets} in the output")
    for name, rows in before.items():
        if name not in after:
            problems.append(f"sheet {name}: LibreOffice wrote no CSV for it")
            continue
        if len(after[name]) != len(rows):
            problems.append(f"sheet {name}: {len(after[name])} lines, the input has {len(rows)}")
        for number, (line, out_line) in enumerate(zip(rows, after[name]), start=1):
            if found:
                ledger, _, _, layout = found
                skipped = (layout.output_columns()
                           if name == ledger and number >= layout.header_row else set())
                width = max(len(line), len(out_line))
            else:  # the ledger's columns unknown: only the input's own columns are compared
                skipped, width = set(), len(line)
            keep = [i for i in range(width) if i + 1 not in skipped]
            padded = line + [""] * (width - len(line))
            out_padded = out_line + [""] * (width - len(out_line))
            if [padded[i] for i in keep] != [out_padded[i] for i in keep]:
                problems.append(f"sheet {name} line {number}: {out_line}, the input shows {line}")
        if len(problems) > 20:
            break
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--profile", required=True,
                        help="the LibreOffice profile folder (made when missing)")
    args = parser.parse_args()
    problems = check(args.input, args.output, args.profile)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
