#!/usr/bin/python3
"""Runs quorvane-ledger on a copy of a real workbook and checks what it wrote.

    run_fixture.py FIXTURE --ledger PROGRAM --work DIR [--window PROGRAM] [--profile DIR]

In DIR (emptied first): the fixture's copy, the output the program writes beside it
(NAME.个提.xlsx), and the output of a second run over that output. The program must end with
exit code 0 or 1 and leave its input as it was; then the checks: check_workbook.py (with the
window's outcomes when --window is given), check_package.py, check_libreoffice.py when
--profile is given; and the second run must write the same bytes as the first.
"""
import argparse
import os
import shutil
import subprocess
import sys

import check_libreoffice
import check_package
import check_workbook

TIMEOUT_SECONDS = 120


def run_ledger(program, path):
    """Runs the program on `path`; returns the output's path, or a complaint (str)."""
    stem, extension = os.path.splitext(path)
    output = f"{stem}.个提{extension}"
    try:
        process = subprocess.run([program, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=TIMEOUT_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        return f"{program} did not end in {TIMEOUT_SECONDS} s"
    said = (process.stdout + process.stderr).decode(errors="replace").strip()
    print(f"$ {os.path.basename(program)} {os.path.basename(path)}  (exit code "
          f"{process.returncode})\n{said}")
    if process.returncode not in (0, 1):
        return f"exit code {process.returncode}"
    if not os.path.exists(output):
        return f"no output {output}"
    return output


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("fixture")
    parser.add_argument("--ledger", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--window")
    parser.add_argument("--profile")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    book = os.path.join(args.work, os.path.basename(args.fixture))
    shutil.copyfile(args.fixture, book)
    with open(args.fixture, "rb") as original:
        content = original.read()
    output = run_ledger(args.ledger, book)
    if not output.startswith(args.work):
        sys.exit(f"FAILED: the ledger on {args.fixture}: {output}")
    problems = {}
    with open(book, "rb") as copy:
        if copy.read() != content:
            problems["input"] = ["the ledger changed its input"]
    problems["cells"] = check_workbook.check(book, output, args.window)
    problems["package"] = check_package.check(book, output)
    if args.profile:
        problems["LibreOffice"] = check_libreoffice.check(book, output, args.profile)
    problems["second run"] = []
    second = os.path.join(args.work, "second" + os.path.splitext(book)[1])
    shutil.copyfile(output, second)
    second_output = run_ledger(args.ledger, second)
    if not second_output.startswith(args.work):
        problems["second run"] = [second_output]
    else:
        with open(output, "rb") as first, open(second_output, "rb") as again:
            if first.read() != again.read():
                problems["second run"] = ["a run over the output wrote other bytes"]
    failed = False
    for check, found in problems.items():
        for problem in found:
            print(f"{check}: {problem}")
            failed = True
    print("FAILED" if failed else "passed: " + ", ".join(problems))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
