#!/usr/bin/python3
"""Checks a workbook that quorvane-ledger wrote against the workbook it read, through readers of
its own: openpyxl and tests/ledger/checks/sheets.py.

    check_workbook.py INPUT OUTPUT [--window build/native/tests/window_outcome]

- Every cell of every sheet of the input is in the output unchanged: its value or formula, its
  saved result, its style, its comment; nothing else is in the output but the ledger's columns
  (个提, 提示 and, when there, 明细) from the header down and a totals sheet (汇总) after the
  ledger sheet. Merged cells, column widths and hidden columns, row heights, frozen panes, the
  filter, the drop-down lists and defined names are as they were.
- The ledger sheet's header names its output columns, which take the style of the header's
  last cell; the sheet is found as the ledger finds it (its first 20 rows).
- With --window: every data row's 个提 and 提示 are what the window gives for the row (the C++
  tool runs OnCalculateClicked through the shared test form), 个提 a number cell when it is a
  finite number; a row whose cells the ledger cannot read, or that leaves empty a number cell
  the rule reads, has no 个提 and a 提示; 明细, when there, ends with the 个提. A 汇总 sheet's
  lines are the exact sums of the 个提 written.

Prints each problem found and exits 1 if there is any.
"""
import argparse
import decimal
import re
import subprocess
import sys

import openpyxl

import sheets
from sheets import (CUSTOMER, LEVEL, MESSAGE, MESSAGE_TYPE, PLATFORM, PRICE, QUANTITY, RESULT,
                    SALESPERSON, SPACES, TEAM, TOTAL_ROW_NAMES, TOTALS_SHEET, WORKING)

FINITE_NUMBER = re.compile(r"-?\d+(\.\d+)?(e[+-]\d+)?")


def load(path):
    """The workbook with formulas, and with their saved results."""
    return (openpyxl.load_workbook(path, data_only=False),
            openpyxl.load_workbook(path, data_only=True))


def cell_state(cell, saved):
    """What must not change in a cell: value or formula, saved result, style (openpyxl's indexes
    into the styles part, which must itself be unchanged), comment, link."""
    comment = cell.comment.text if cell.comment else None
    return (cell.value, saved.value if saved is not None else None, tuple(cell._style),
            cell.data_type, comment, cell.hyperlink.target if cell.hyperlink else None)


def sheet_state(sheet):
    """What must not change in a sheet apart from its cells."""
    columns = {key: (d.width, d.hidden, d.outlineLevel, d.customWidth)
               for key, d in sheet.column_dimensions.items()}
    rows = {key: (d.height, d.hidden, d.outlineLevel) for key, d in sheet.row_dimensions.items()}
    validations = sorted((str(v.sqref), v.type, v.formula1, v.formula2)
                         for v in sheet.data_validations.dataValidation)
    return {
        "merged cells": sorted(str(r) for r in sheet.merged_cells.ranges),
        "columns": columns,
        "rows": rows,
        "frozen panes": sheet.freeze_panes,
        "filter": sheet.auto_filter.ref,
        "drop-down lists": validations,
        "state": sheet.sheet_state,
        "conditional formats": sorted(str(r.sqref) for r in sheet.conditional_formatting),
    }


def defined_names(book):
    names = []
    for name in book.defined_names.definedName:
        scope = book.sheetnames[name.localSheetId] if name.localSheetId is not None else None
        names.append((name.name, scope, name.attr_text))
    return sorted(names, key=repr)


class Checker:
    def __init__(self, input_path, output_path, window=None):
        self.problems = []
        self.input_path, self.output_path, self.window = input_path, output_path, window

    def problem(self, text):
        self.problems.append(text)

    def run(self):
        self.raw_in = sheets.Package(self.input_path)
        self.raw_out = sheets.Package(self.output_path)
        found = sheets.find_ledger_sheet(self.raw_out)
        if found is None:
            self.problem("no sheet of the output has a header with 个提 and 提示 in its first "
                         f"{sheets.HEADER_SEARCH_ROWS} rows")
            return self.problems
        self.ledger, _, self.out_cells, self.layout = found
        if self.ledger not in dict(self.raw_in.sheets):
            self.problem(f"the output's ledger sheet {self.ledger} is not a sheet of the input")
            return self.problems
        self.in_cells = self.raw_in.cells(self.raw_in.sheet_part(self.ledger))
        self.check_reader()
        self.check_cells()
        if self.window:
            self.check_rows()
        return self.problems

    def check_reader(self):
        """The raw reader and openpyxl agree on the input's ledger sheet, so that the rule
        checks read the cells as openpyxl does. An inline-string cell without its text
        (pandas writes <c t="inlineStr"></c> for a missing value) is an empty text here and
        no value to openpyxl: both say that the cell is empty."""
        book = openpyxl.load_workbook(self.input_path, data_only=True)
        sheet = book[self.ledger]
        for (row, column), cell in self.in_cells.items():
            value = sheet.cell(row, column).value
            if cell.kind == "text" and value != cell.text and (value, cell.text) != (None, ""):
                self.problem(f"reader: {sheets.column_letters(column)}{row} is {cell.text!r} "
                             f"here and {value!r} to openpyxl")
            if cell.kind == "number" and isinstance(value, (int, float)) and \
                    float(cell.text) != value:
                self.problem(f"reader: {sheets.column_letters(column)}{row} is {cell.text} here "
                             f"and {value!r} to openpyxl")

    def check_cells(self):
        in_book, in_saved = load(self.input_path)
        out_book, out_saved = load(self.output_path)
        in_names, out_names = in_book.sheetnames, out_book.sheetnames
        added = [name for name in out_names if name not in in_names]
        expected = list(in_names)
        totals = [name for name in added if TOTALS_SHEET.match(name)]
        if totals:
            expected.insert(in_names.index(self.ledger) + 1, totals[0])
        if out_names != expected:
            self.problem(f"sheets: {out_names}, expected {expected}")
        if in_book.active.title != out_book.active.title:
            self.problem(f"the workbook opens on {out_book.active.title}, "
                         f"not {in_book.active.title}")
        if defined_names(in_book) != defined_names(out_book):
            self.problem(f"defined names: {defined_names(out_book)}, "
                         f"expected {defined_names(in_book)}")
        output_columns = self.layout.output_columns()
        header_row = self.layout.header_row
        for name in in_names:
            if name not in out_names:
                continue
            in_sheet, out_sheet = in_book[name], out_book[name]
            in_values, out_values = in_saved[name], out_saved[name]
            ledger = name == self.ledger

            def written_by_ledger(row, column):
                return ledger and column in output_columns and row > header_row

            for (row, column), cell in in_sheet._cells.items():
                if written_by_ledger(row, column):
                    continue
                where = f"{name}!{sheets.column_letters(column)}{row}"
                out_cell = out_sheet._cells.get((row, column))
                if out_cell is None:
                    self.problem(f"{where} is missing from the output")
                    continue
                before = cell_state(cell, in_values._cells.get((row, column)))
                after = cell_state(out_cell, out_values._cells.get((row, column)))
                if before != after:
                    self.problem(f"{where} changed: {before} -> {after}")
            for (row, column), cell in out_sheet._cells.items():
                if (row, column) in in_sheet._cells:
                    continue
                if ledger and column in output_columns and row >= header_row:
                    continue
                self.problem(f"{name}!{sheets.column_letters(column)}{row} is new in the "
                             f"output: {cell.value!r}")
            before, after = sheet_state(in_sheet), sheet_state(out_sheet)
            for key in before:
                if before[key] != after[key]:
                    self.problem(f"{name}: {key} changed: {before[key]} -> {after[key]}")
        self.check_header(in_book[self.ledger], out_book[self.ledger])

    def check_header(self, in_sheet, out_sheet):
        row = self.layout.header_row
        last = in_sheet._cells.get((row, self.layout.last_header_column))
        for name in (RESULT, MESSAGE, WORKING):
            column = self.layout.columns.get(name)
            if column is None or (row, column) in in_sheet._cells:
                continue
            cell = out_sheet._cells[(row, column)]
            if last is not None and tuple(cell._style) != tuple(last._style):
                self.problem(f"header cell {name} does not have the style of the header's last "
                             "cell")

    def window_outcomes(self, rows):
        """The window's outcome for each (selected, price, quantity, team)."""

        def escaped(text):
            return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
                    .replace("\r", "\\r"))

        def unescaped(text):
            return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n", "r": "\r"}.get(
                m.group(1), m.group(1)), text)

        lines = "".join("\t".join(escaped(field) for field in row) + "\n" for row in rows)
        process = subprocess.run([self.window], input=lines.encode(), stdout=subprocess.PIPE,
                                 check=True)
        outcomes = []
        for line in process.stdout.decode().split("\n")[:-1]:
            fields = [unescaped(f) for f in line.split("\t")]
            result, message, read = fields[:3]
            boxes = [(None if fields[i] == "-" else int(fields[i]), fields[i + 1])
                     for i in (3, 5, 7)]
            outcomes.append((result, message, read, boxes))
        if len(outcomes) != len(rows):
            raise RuntimeError(f"window_outcome answered {len(outcomes)} of {len(rows)} rows")
        return outcomes

    def check_rows(self):
        layout, cells = self.layout, self.in_cells
        columns = layout.columns
        empty = sheets.Cell("empty", "")

        def at(row, name):
            column = columns.get(name)
            return cells.get((row, column), empty) if column else empty

        data_rows = sorted({row for (row, _), cell in cells.items()
                            if row > layout.header_row and cell.text != ""})
        # A total row (合计, 总计, 小计 in any of its cells) may be kept as it is or given the
        # window's message; it never gets a 个提.
        total_rows = {row for (row, _), cell in cells.items()
                      if cell.kind == "text" and cell.text.strip(SPACES) in TOTAL_ROW_NAMES}
        plans, asked = [], []
        for row in data_rows:
            selected, unknown = "", None
            for name in (PLATFORM, MESSAGE_TYPE, LEVEL, CUSTOMER):
                cell = at(row, name)
                serial = sheets.selection(name, cell.text) if cell.kind in ("text", "empty") \
                    else None
                if serial is None:
                    unknown = unknown or name
                else:
                    selected += serial
            numbers = [at(row, name) for name in (PRICE, QUANTITY, TEAM)]
            plans.append((row, unknown, numbers, row in total_rows))
            asked.append((selected,) + tuple(c.text if c.kind in ("text", "number") else ""
                                             for c in numbers))
        outcomes = self.window_outcomes(asked)
        for row in sorted({row for row, _ in self.out_cells} - set(data_rows)):
            if row > layout.header_row and any(text for _, text in self.written(row)):
                self.problem(f"row {row} is blank, yet the ledger wrote {self.written(row)}")
        lines = []
        for (row, unknown, numbers, total), (result, message, read, boxes) in zip(plans, outcomes):
            refused = unknown
            for serial in read:
                box = int(serial) - 1
                cell, (prefix, rest) = numbers[box], boxes[box]
                if cell.kind in ("boolean", "error", "no-result"):
                    refused = refused or f"{(PRICE, QUANTITY, TEAM)[box]} holds {cell.kind}"
                elif cell.kind in ("empty", "text") and not cell.text.strip(SPACES):
                    # The window takes an empty box as 0; the ledger takes an empty cell that
                    # the rule reads as missing data.
                    refused = refused or f"{(PRICE, QUANTITY, TEAM)[box]} is empty"
                elif cell.kind == "text" and (prefix is None or
                                              not sheets.is_whole_number(prefix, rest)):
                    refused = refused or f"{(PRICE, QUANTITY, TEAM)[box]} is {cell.text!r}"
            got_result, got_message, got_working = self.written(row)
            where = f"row {row}"
            if got_result[0] not in ("", "text", "number"):
                self.problem(f"{where}: 个提 is a {got_result[0]} cell")
            if refused or total:
                if got_result[1]:
                    self.problem(f"{where}: 个提 {got_result[1]!r}, expected none "
                                 f"({refused or 'a total row'})")
                if refused and not got_message[1]:
                    self.problem(f"{where}: no 提示 ({refused})")
                if total and got_message[1] not in ("", message):
                    self.problem(f"{where}: 提示 {got_message[1]!r} on a total row")
            else:
                self.check_result(where, result, got_result)
                if got_message != (("text", message) if message else ("", "")):
                    self.problem(f"{where}: 提示 {got_message}, the window says {message!r}")
            if WORKING in columns:
                if got_result[1] and not got_working[1].endswith(got_result[1]):
                    self.problem(f"{where}: 明细 {got_working[1]!r} does not end with the 个提 "
                                 f"{got_result[1]}")
                if not got_result[1] and got_working[1]:
                    self.problem(f"{where}: 明细 {got_working[1]!r} on a row without 个提")
            lines.append((row, got_result[1], got_message[1]))
        self.check_totals(lines)

    def written(self, row):
        """The ledger's cells of a row as (kind, text): "" for no cell or an empty one."""

        def cell(name):
            column = self.layout.columns.get(name)
            found = self.out_cells.get((row, column)) if column else None
            if found is None or found.kind == "empty" or (found.kind == "text" and
                                                          found.text == ""):
                return ("", "")
            return (found.kind, found.text)

        return cell(RESULT), cell(MESSAGE), cell(WORKING)

    def check_result(self, where, expected, got):
        kind, text = got
        if not expected:
            if text:
                self.problem(f"{where}: 个提 {text!r}, the window gives none")
        elif FINITE_NUMBER.fullmatch(expected):
            if kind != "number" or decimal.Decimal(text) != decimal.Decimal(expected):
                self.problem(f"{where}: 个提 {got}, the window gives the number {expected}")
        elif got != ("text", expected):
            self.problem(f"{where}: 个提 {got}, the window gives the text {expected!r}")

    def check_totals(self, lines):
        """The 汇总 sheet, when the ledger added one: per salesperson in order of first
        appearance, rows computed, rows with a 提示 and the exact sum of 个提, then 合计."""
        added = [(name, part) for name, part in self.raw_out.sheets
                 if TOTALS_SHEET.match(name) and name not in dict(self.raw_in.sheets)]
        if not added:
            return
        people = {}
        for row, result, message in lines:
            column = self.layout.columns.get(SALESPERSON)
            cell = self.in_cells.get((row, column)) if column else None
            person = (cell.text if cell and cell.kind == "text" else "").strip(SPACES) or "（无）"
            if person in TOTAL_ROW_NAMES or (not result and not message):
                continue  # a total row, or a row the ledger kept as it was
            line = people.setdefault(person, [0, 0, decimal.Decimal(0)])
            if result and FINITE_NUMBER.fullmatch(result):
                line[0] += 1
                line[2] += decimal.Decimal(result)
            else:
                line[1] += 1
        expected = [(person, *line) for person, line in people.items()]
        expected.append(("合计", sum(l[1] for l in expected), sum(l[2] for l in expected),
                         sum((l[3] for l in expected), decimal.Decimal(0))))
        cells = self.raw_out.cells(added[0][1])
        rows = sorted({row for row, _ in cells})
        got = []
        for row in rows[1:]:  # below its header
            values = [cells.get((row, column), sheets.Cell("empty", "")) for column in (1, 2, 3, 4)]
            try:
                got.append((values[0].text, int(values[1].text), int(values[2].text),
                            decimal.Decimal(values[3].text or "0")))
            except (ValueError, decimal.InvalidOperation):
                self.problem(f"{added[0][0]} row {row}: {[v.text for v in values]}")
                return
        if got != expected:
            self.problem(f"{added[0][0]}: {got}, expected {expected}")


def check(input_path, output_path, window=None):
    try:
        return Checker(input_path, output_path, window).run()
    except Exception as error:  # a workbook that cannot be read at all is a problem found
        return [f"cannot read the workbooks: {type(error).__name__}: {error}"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--window", help="the window_outcome program")
    args = parser.parse_args()
    problems = check(args.input, args.output, args.window)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
