#!/usr/bin/python3
"""Checks that quorvane-ledger changed nothing of a workbook's package but what it must.

    check_package.py INPUT OUTPUT

- Every entry of the input other than the ledger sheet is in the output, in the same order,
  with the same name, compression method, date, attributes and extra fields (in the central
  directory and in its local header), and the same compressed bytes (copied, not compressed
  again). Only when the ledger added a totals sheet (汇总) may the workbook part, its
  relationships and the content types change, and the one new entry is that sheet.
- The ledger sheet's XML is the input's with the ledger's cells added: removing the cells of its
  output columns (个提, 提示, 明细) from the header down gives back every element, attribute and
  text of the input; only the dimension grows, to cover the new columns. Each row's cells stay
  in column order.

Prints each problem found and exits 1 if there is any.
"""
import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

import sheets
from sheets import local

# The parts that say which sheets there are: they change only when a totals sheet is added.
SHEET_LIST_PARTS = ("xl/workbook.xml", "xl/_rels/workbook.xml.rels", "[Content_Types].xml")


def raw_data(path, info):
    """The entry's compressed bytes, as stored after its local header."""
    with open(path, "rb") as package:
        package.seek(info.header_offset)
        header = package.read(30)
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        package.seek(info.header_offset + 30 + name_length + extra_length)
        return package.read(info.compress_size)


def local_extra(path, info):
    """The extra fields of the entry's local header, which may differ from the central
    directory's (Gnumeric's ssconvert writes a field there that the central directory lacks)."""
    with open(path, "rb") as package:
        package.seek(info.header_offset)
        header = package.read(30)
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        package.seek(info.header_offset + 30 + name_length)
        return package.read(extra_length)


def entry_state(info):
    return (info.compress_type, info.date_time, info.external_attr, info.extra, info.comment,
            info.CRC, info.compress_size, info.file_size)


class Checker:
    def __init__(self, input_path, output_path):
        self.input_path, self.output_path = input_path, output_path
        self.problems = []

    def problem(self, text):
        self.problems.append(text)

    def run(self):
        self.raw_in = sheets.Package(self.input_path)
        self.raw_out = sheets.Package(self.output_path)
        found = sheets.find_ledger_sheet(self.raw_out)
        if found is None:
            self.problem("no sheet of the output has a header with 个提 and 提示")
            return self.problems
        ledger, part, _, layout = found
        if ledger not in dict(self.raw_in.sheets):
            self.problem(f"the ledger sheet {ledger} is not a sheet of the input")
            return self.problems
        if self.raw_in.sheet_part(ledger) != part:
            self.problem(f"the ledger sheet's part moved: {self.raw_in.sheet_part(ledger)} -> "
                         f"{part}")
        self.check_entries(part)
        self.check_ledger_sheet(part, layout)
        return self.problems

    def check_entries(self, ledger_part):
        entries_in = {info.filename: info for info in self.raw_in.zip.infolist()}
        entries_out = {info.filename: info for info in self.raw_out.zip.infolist()}
        new = [name for name in entries_out if name not in entries_in]
        in_sheets = dict(self.raw_in.sheets)
        totals = [part for name, part in self.raw_out.sheets
                  if sheets.TOTALS_SHEET.match(name) and name not in in_sheets]
        if new != totals:
            self.problem(f"new entries {new}; the only one allowed is a new totals sheet "
                         f"({totals or 'none'})")
        may_change = {ledger_part} | (set(SHEET_LIST_PARTS) if totals else set())
        kept = [name for name in self.raw_out.names if name in entries_in]
        if kept != [name for name in self.raw_in.names if name in entries_out]:
            self.problem(f"the entries are in another order: {self.raw_out.names}")
        for name, info in entries_in.items():
            if name not in entries_out:
                self.problem(f"{name} is missing from the output")
            elif name not in may_change:
                out = entries_out[name]
                if entry_state(info) != entry_state(out):
                    self.problem(f"{name} changed: {entry_state(info)} -> {entry_state(out)}")
                elif raw_data(self.input_path, info) != raw_data(self.output_path, out):
                    self.problem(f"{name}: its compressed bytes differ")
                elif local_extra(self.input_path, info) != local_extra(self.output_path, out):
                    self.problem(f"{name}: the extra fields of its local header differ: "
                                 f"{local_extra(self.output_path, out).hex()}, input "
                                 f"{local_extra(self.input_path, info).hex()}")
                elif self.raw_in.zip.read(name) != self.raw_out.zip.read(name):
                    self.problem(f"{name}: its content differs")

    def check_ledger_sheet(self, part, layout):
        before = ElementTree.fromstring(self.raw_in.zip.read(part))
        after = ElementTree.fromstring(self.raw_out.zip.read(part))
        output_columns = layout.output_columns()
        new_columns = {layout.columns[name] for name in sheets.OUTPUT_COLUMNS
                       if name in layout.columns}
        sheet_data = next(e for e in after if local(e.tag) == "sheetData")
        row_number = 0
        for row in sheet_data:
            row_number = int(row.get("r")) if row.get("r") else row_number + 1
            column, previous = 0, 0
            for c in list(row):
                if local(c.tag) != "c":
                    continue
                column = sheets.split_reference(c.get("r"))[1] if c.get("r") else column + 1
                if column <= previous:
                    self.problem(f"row {row_number}: cell {sheets.column_letters(column)} comes "
                                 f"after column {sheets.column_letters(previous)}")
                previous = column
                if row_number >= layout.header_row and column in output_columns:
                    row.remove(c)
            if not list(row) and not (row.text or "").strip():
                row.text = None  # <row ...></row> for an input's <row .../>
        for element in (before, after):
            dimension = next((e for e in element if local(e.tag) == "dimension"), None)
            if dimension is not None:
                ref = dimension.attrib.pop("ref")
                if element is after:
                    last = sheets.column_number(
                        "".join(ch for ch in ref.split(":")[-1] if ch.isalpha()))
                    if last < max(new_columns):
                        self.problem(f"the dimension {ref} does not cover the ledger's columns")
        self.compare(before, after, "worksheet")

    def compare(self, before, after, path):
        if len(self.problems) > 20:
            return
        if before.tag != after.tag:
            self.problem(f"{path}: <{local(after.tag)}> where the input has <{local(before.tag)}>")
            return
        if before.attrib != after.attrib:
            self.problem(f"{path}: attributes {after.attrib}, input {before.attrib}")
        if (before.text or "") != (after.text or "") or (before.tail or "") != (after.tail or ""):
            self.problem(f"{path}: text {after.text!r} {after.tail!r}, input {before.text!r} "
                         f"{before.tail!r}")
        children_before, children_after = list(before), list(after)
        if len(children_before) != len(children_after):
            self.problem(f"{path}: {len(children_after)} elements, input "
                         f"{len(children_before)}")
        for index, (one, other) in enumerate(zip(children_before, children_after)):
            self.compare(one, other, f"{path}/{local(one.tag)}[{index}]"
                         + (f"@{one.get('r')}" if one.get("r") else ""))


def check(input_path, output_path):
    try:
        return Checker(input_path, output_path).run()
    except Exception as error:  # a package that cannot be read at all is a problem found
        return [f"cannot read the packages: {type(error).__name__}: {error}"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    args = parser.parse_args()
    problems = check(args.input, args.output)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
