#!/usr/bin/python3
"""Shows that the checkers pass a correct output and catch the faults they are for.

    selftest.py FIXTURES_DIR --window PROGRAM --work DIR [--profile DIR]

A correct output is made here by hand from each fixture, the way the ledger must write it: the
ledger sheet's XML with 个提 and 提示 spliced in after each row's cells (the window's outcome for
the row), the header's new cells in the style of its last cell, the dimension widened, every
other entry copied with its compressed bytes, with and without a 汇总 sheet. Each check must
pass it. Then one fault at a time is planted in it, and each check that is meant to see that
fault must report it. Last, copies of a fixture with a cell the ledger must refuse (a quantity
typed as text with a thousands separator, a formula without its saved result): the row with a
提示 and no 个提 passes, the row paid as the window would read the cell does not.
"""
import argparse
import decimal
import os
import re
import shutil
import struct
import sys
import zipfile
import zlib

import check_libreoffice
import check_package
import check_workbook
import sheets
from sheets import CUSTOMER, LEVEL, MESSAGE_TYPE, PLATFORM, PRICE, QUANTITY, TEAM


def dos_date_time(date_time):
    year, month, day, hour, minute, second = date_time
    return (hour << 11) | (minute << 5) | (second // 2), ((year - 1980) << 9) | (month << 5) | day


def write_package(source, target, replace=None, add=None, recompress=(), local_extra=None):
    """Writes `source`'s entries to `target`, each with its compressed bytes as they are, or
    deflated here when given a new content (`replace`; None leaves the entry out) or named in
    `recompress`; then the entries of `add`. `local_extra` gives an entry other extra fields in
    its local header."""
    replace, add, local_extra = replace or {}, add or {}, local_extra or {}
    with open(source, "rb") as package:
        data = package.read()
    book = zipfile.ZipFile(source)
    entries = []  # (info, local extra, compressed bytes, CRC, size, method)
    for info in book.infolist():
        content = replace.get(info.filename, book.read(info.filename))
        if content is None:
            continue
        if info.filename in replace or info.filename in recompress:
            level = 1 if info.filename in recompress else 6
            compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
            raw = compressor.compress(content) + compressor.flush()
            entries.append((info, b"", raw, zlib.crc32(content), len(content), 8))
            continue
        name_length, extra_length = struct.unpack(
            "<HH", data[info.header_offset + 26:info.header_offset + 30])
        start = info.header_offset + 30 + name_length
        raw = data[start + extra_length:start + extra_length + info.compress_size]
        entries.append((info, local_extra.get(info.filename, data[start:start + extra_length]),
                        raw, info.CRC, info.file_size, info.compress_type))
    for name, content in add.items():
        info = zipfile.ZipInfo(name, date_time=(2026, 12, 1, 9, 30, 0))
        raw = zlib.compress(content)[2:-4]
        entries.append((info, b"", raw, zlib.crc32(content), len(content), 8))

    out, directory = bytearray(), bytearray()
    for info, local_extra, raw, crc, size, method in entries:
        name = info.filename.encode()
        flags = info.flag_bits & ~0x8  # sizes in the local header, no data descriptor
        time, date = dos_date_time(info.date_time)
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, time, date, crc,
                           len(raw), size, len(name), len(local_extra))
        out += name + local_extra + raw
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50,
                                 (info.create_system << 8) | 20, 20, flags, method, time, date,
                                 crc, len(raw), size, len(name), len(info.extra),
                                 len(info.comment), 0, 0, info.external_attr, offset)
        directory += name + info.extra + info.comment
    out += directory
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries),
                       len(directory), len(out) - len(directory), 0)
    with open(target, "wb") as package:
        package.write(out)


def inline(text):
    escaped = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return f'<is><t xml:space="preserve">{escaped}</t></is>'


class HandMade:
    """The correct output of a fixture, in parts that the faults change."""

    def __init__(self, fixture, window):
        self.fixture, self.window = fixture, window
        self.package = sheets.Package(fixture)
        self.ledger, self.part = self.package.sheets[self.package.active]
        self.xml = self.package.zip.read(self.part).decode()
        self.cells = self.package.cells(self.part)
        self.layout = sheets.find_layout(self.cells)
        last = self.layout.last_header_column
        self.result_column, self.message_column = last + 1, last + 2
        rows = sorted({r for (r, _), c in self.cells.items()
                       if r > self.layout.header_row and c.text})
        self.outcomes = dict(zip(rows, self.ask(rows)))
        # A number the rule reads that is a formula without a usable result (in a workbook that
        # asks for every formula to be calculated again, whatever was saved): no 个提, a 提示.
        self.placeholder_rows = {}
        for row in rows:
            read = [PRICE, QUANTITY] + ([TEAM] if sheets.selection(
                LEVEL, self.at(row, LEVEL).text) == "2" else [])
            unusable = next((name for name in read if self.at(row, name).kind == "no-result"),
                            None)
            if unusable:
                self.placeholder_rows[row] = self.outcomes[row]
                self.outcomes[row] = ("", f"{unusable}的公式没有可用的计算结果")
        for row in rows:
            if any(c.text in sheets.TOTAL_ROW_NAMES for (r, _), c in self.cells.items()
                   if r == row):
                self.outcomes[row] = ("", "")  # kept as it is

    def at(self, row, name):
        return self.cells.get((row, self.layout.columns.get(name)), sheets.Cell("empty", ""))

    def ask(self, rows, price=None):
        """The window's (result, message) for the rows, from its own calculation; `price`
        replaces the cell's text. A formula's saved placeholder is read as its text."""
        asked = []
        for row in rows:
            selected = "".join(sheets.selection(name, self.at(row, name).text) or ""
                               for name in (PLATFORM, MESSAGE_TYPE, LEVEL, CUSTOMER))
            asked.append((selected, price or self.at(row, PRICE).text,
                          self.at(row, QUANTITY).text, self.at(row, TEAM).text))
        checker = check_workbook.Checker(None, None, self.window)
        return [(result, message) for result, message, _, _ in checker.window_outcomes(asked)]

    def cell_xml(self, row, column, value, as_text=False):
        reference = f"{sheets.column_letters(column)}{row}"
        if not value:
            return ""
        if as_text or not check_workbook.FINITE_NUMBER.fullmatch(value):
            return f'<c r="{reference}" t="inlineStr">{inline(value)}</c>'
        return f'<c r="{reference}"><v>{value}</v></c>'

    def sheet(self, outcomes=None, text_results=(), at_row_start=(), dimension=True):
        """The ledger sheet's XML with the ledger's cells."""
        outcomes = outcomes or self.outcomes
        header_row = self.layout.header_row
        last_style = re.search(
            rf'<c r="{sheets.column_letters(self.layout.last_header_column)}{header_row}"'
            r'[^>]*?\ss="(\d+)"', self.xml)
        style = f' s="{last_style.group(1)}"' if last_style else ""

        def added(row):
            if row == header_row:
                return "".join(
                    f'<c r="{sheets.column_letters(column)}{row}"{style} t="inlineStr">'
                    f'{inline(name)}</c>'
                    for column, name in ((self.result_column, "个提"),
                                         (self.message_column, "提示")))
            result, message = outcomes.get(row, ("", ""))
            return (self.cell_xml(row, self.result_column, result, row in text_results) +
                    self.cell_xml(row, self.message_column, message, True))

        def splice(match):
            opening, row, body = match.group(1), int(match.group(2)), match.group(3)
            cells = added(row)
            if body is None:  # <row .../>
                return opening[:-2] + ">" + cells + "</row>" if cells else match.group(0)
            if row in at_row_start:
                return opening + cells + body + "</row>"
            return opening + body + cells + "</row>"

        xml = re.sub(r'(<row\b[^>]*?\br="(\d+)"[^>]*?(?:/>|>))(?:(?<!/>)(.*?)</row>)?', splice,
                     self.xml, flags=re.S)
        if dimension:
            xml = re.sub(r'(<dimension ref="[A-Z]+\d+:)[A-Z]+(\d+)"',
                         lambda m: m.group(1) + sheets.column_letters(self.message_column) +
                         m.group(2) + '"', xml)
        return xml

    def totals(self):
        """The 汇总 lines: salesperson, rows computed, rows with a 提示, exact sum of 个提."""
        people = {}
        for row, (result, message) in self.outcomes.items():
            if not result and not message:
                continue  # a total row, kept as it is
            person = self.at(row, sheets.SALESPERSON).text.strip(sheets.SPACES) or "（无）"
            line = people.setdefault(person, [0, 0, decimal.Decimal(0)])
            if check_workbook.FINITE_NUMBER.fullmatch(result):
                line[0] += 1
                line[2] += decimal.Decimal(result)
            else:
                line[1] += 1
        lines = [[person] + line for person, line in people.items()]
        lines.append(["合计", sum(l[1] for l in lines), sum(l[2] for l in lines),
                      sum((l[3] for l in lines), decimal.Decimal(0))])
        return lines

    def totals_parts(self, lines):
        """The parts that add a 汇总 sheet with these lines after the ledger sheet."""
        rows = [["销售员", "算出", "带提示", "个提合计"]] + lines
        xml = ""
        for number, line in enumerate(rows, start=1):
            cells = ""
            for column, value in enumerate(line, start=1):
                reference = f"{sheets.column_letters(column)}{number}"
                cells += (f'<c r="{reference}" t="inlineStr">{inline(value)}</c>'
                          if isinstance(value, str) else f'<c r="{reference}"><v>{value}</v></c>')
            xml += f'<row r="{number}">{cells}</row>'
        part = "xl/worksheets/sheet99.xml"
        sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet '
                 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                 f'<dimension ref="A1:D{len(rows)}"/><sheetData>{xml}</sheetData></worksheet>')
        workbook = part_text(self.fixture, "xl/workbook.xml")
        ids = [int(i) for i in re.findall(r'sheetId="(\d+)"', workbook)]
        workbook = re.sub(rf'(<sheet [^>]*name="{self.ledger}"[^>]*/>)',
                          rf'\1<sheet name="汇总" sheetId="{max(ids) + 1}" r:id="rIdTotals"/>',
                          workbook)
        rels = part_text(self.fixture, "xl/_rels/workbook.xml.rels").replace(
            "</Relationships>",
            '<Relationship Id="rIdTotals" Type="http://schemas.openxmlformats.org/'
            'officeDocument/2006/relationships/worksheet" Target="worksheets/sheet99.xml"/>'
            "</Relationships>")
        types = part_text(self.fixture, "[Content_Types].xml").replace(
            "</Types>",
            '<Override PartName="/xl/worksheets/sheet99.xml" ContentType="application/'
            'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
        return ({"xl/workbook.xml": workbook.encode(), "xl/_rels/workbook.xml.rels":
                 rels.encode(), "[Content_Types].xml": types.encode()}, {part: sheet.encode()})

    def write(self, target, sheet=None, replace=None, totals=None, **changes):
        parts = {self.part: (sheet if sheet is not None else self.sheet()).encode()}
        if totals:
            changed, changes["add"] = self.totals_parts(totals)
            parts.update(changed)
        parts.update(replace or {})
        write_package(self.fixture, target, replace=parts, **changes)


def part_text(fixture, name):
    return zipfile.ZipFile(fixture).read(name).decode()


def faults(made, fixture):
    """(name, how to write the faulty output, the checks that must report it)."""
    xml = made.sheet()
    second_sheet = made.package.sheets[1][1]
    rows = made.outcomes
    computed = [r for r, (result, _) in rows.items() if result]
    with_message = [r for r, (result, message) in rows.items() if message and not result]
    first = computed[0]
    sparse = next(r for r in computed
                  if any((r, c) not in made.cells for c in range(1, made.layout.last_header_column))
                  and (r, made.layout.last_header_column) in made.cells)
    styles = part_text(fixture, "xl/styles.xml")
    two_decimals = re.search(r'formatCode="0\.00"', styles)
    changed_text = re.sub(rf'(<c r="C{first}"[^>]*t="s"[^>]*><v>)(\d+)',
                          lambda m: m.group(1) + str(int(m.group(2)) + 1), xml, count=1)
    unplaced = re.sub(rf'(<row\b[^>]*\br="{sparse}".*?</row>)',
                      lambda m: re.sub(r'<c r="[A-M]\d+"', "<c", m.group(1)), xml, count=1,
                      flags=re.S)

    def result_changed(row, value):
        outcomes = dict(rows)
        outcomes[row] = (value, outcomes[row][1])
        return outcomes

    price_row = next(r for r in computed if made.at(r, PRICE).text == "0.035")
    shown = made.ask([price_row], price="0.04")[0][0]
    no_message = dict(rows)
    no_message[with_message[0]] = ("", "")
    total_row = max(rows)
    on_total = dict(rows)
    on_total[total_row] = ("0", "")
    second = part_text(fixture, second_sheet)
    totals = made.totals()
    cent_off = [list(line) for line in totals]
    cent_off[0][3] += decimal.Decimal("0.01")
    uncounted = [list(line) for line in totals]
    uncounted[-1][2] = 0
    placeholders = dict(rows)
    placeholders.update(made.placeholder_rows)
    placeholder_fault = [
        ("a formula's saved placeholder paid on (the workbook asks to calculate it again)",
         dict(sheet=made.sheet(placeholders)), {"cells"})] if made.placeholder_rows else []
    return placeholder_fault + [
        ("a salesperson's 个提 sum one cent off", dict(totals=cent_off), {"cells"}),
        ("rows with a 提示 left out of 合计", dict(totals=uncounted), {"cells"}),
        ("a 汇总 sheet that the workbook part does not list",
         dict(replace={"xl/workbook.xml": part_text(fixture, "xl/workbook.xml").encode()},
              totals=totals), {"package"}),
        ("a text cell changed", dict(sheet=changed_text), {"cells", "package", "LibreOffice"}),
        ("a sparse row's cells written without their places", dict(sheet=unplaced),
         {"cells", "package", "LibreOffice"}),
        ("a number format of the styles part changed",
         dict(replace={"xl/styles.xml": (styles[:two_decimals.start()] + 'formatCode="0.000"' +
                                         styles[two_decimals.end():]).encode()}),
         {"package", "LibreOffice"}),
        ("an unchanged entry compressed again", dict(recompress={"xl/styles.xml"}), {"package"}),
        ("an unchanged entry's local header given an extra field (a time stamp)",
         dict(local_extra={"xl/styles.xml": struct.pack("<HHBI", 0x5455, 5, 1, 0)}),
         {"package"}),
        ("an entry added", dict(add={"xl/extra.xml": b"<extra/>"}), {"package"}),
        ("an entry left out", dict(replace={second_sheet: None}),
         {"cells", "package", "LibreOffice"}),
        ("a 个提 one cent off", dict(sheet=made.sheet(result_changed(first, str(
            round(float(rows[first][0]) + 0.01, 2))))), {"cells"}),
        ("the price read as shown (0.04) instead of as stored (0.035)",
         dict(sheet=made.sheet(result_changed(price_row, shown))), {"cells"}),
        ("a 个提 written as text", dict(sheet=made.sheet(text_results={first})), {"cells"}),
        ("the window's message left out", dict(sheet=made.sheet(no_message)), {"cells"}),
        ("a 个提 on the total row", dict(sheet=made.sheet(on_total)), {"cells"}),
        ("a cell of the second sheet changed",
         dict(replace={second_sheet: re.sub(r"<v>0\.028</v>", "<v>0.029</v>", second).encode()}),
         {"cells", "package", "LibreOffice"}),
        ("the merged title split", dict(sheet=re.sub(r'<mergeCell ref="A1:[A-Z]+1"/>', "", xml)),
         {"cells", "package"}),
        ("the hidden column shown", dict(sheet=re.sub(
            r'(<col\b[^>]*?)hidden="(1|true)"', r'\1hidden="0"', xml)), {"cells", "package"}),
        ("the dimension left as it was", dict(sheet=made.sheet(dimension=False)), {"package"}),
        ("new cells before the row's own", dict(sheet=made.sheet(at_row_start={first})),
         {"package"}),
        ("the ledger sheet cut short", dict(sheet=xml[:len(xml) // 2]),
         {"cells", "package", "LibreOffice"}),
    ]


def refusals(fixture, window, work):
    """Copies of the fixture, each with one cell that the ledger must refuse to read or finds
    empty, as (what, the copy, the cell's row, the 提示 it gets)."""
    made = HandMade(fixture, window)
    computed = sorted(r for r, (result, _) in made.outcomes.items() if result)
    quantity = next(r for r in computed if made.at(r, QUANTITY).text == "150000")
    # A formula with its saved result, which only a workbook that keeps its results has.
    team = next((r for r in computed if made.at(r, TEAM).kind == "number" and
                 made.at(r, TEAM).formula), None)
    paid_team = next(r for r in computed if made.at(r, TEAM).kind == "number" and
                     not made.at(r, TEAM).formula)
    column = sheets.column_letters(made.layout.columns[QUANTITY])
    team_column = sheets.column_letters(made.layout.columns[TEAM])
    edits = [
        ("a quantity typed as the text 150,000", quantity, "数量无法识别：150,000",
         lambda xml: re.sub(rf'(<c r="{column}{quantity}"[^>]*?)(?: t="n")?>'
                            r'<v>150000</v></c>',
                            r'\1 t="inlineStr"><is><t>150,000</t></is></c>', xml)),
        ("an S4-S7 row's 团提 left empty (the window would take it as 0)", paid_team,
         "团提是空的",
         lambda xml: re.sub(rf'<c r="{team_column}{paid_team}"[^>]*>(?:(?!</c>).)*</c>', "",
                            xml)),
    ]
    if team is not None:
        edits.append(
            ("a 团提 formula without its saved result", team, "团提的公式没有可用的计算结果",
             lambda xml: re.sub(
                 rf'(<c r="{team_column}{team}"[^>]*>(?:<f[^>]*>[^<]*</f>|<f[^>]*/>))'
                 r'<v>[^<]*</v>', r"\1", xml)))
    copies = []
    for number, (what, row, message, edit) in enumerate(edits, start=1):
        copy = os.path.join(work, f"refused-{number}-input.xlsx")
        changed = edit(made.xml)
        if changed == made.xml:
            raise RuntimeError(f"could not plant {what} in {fixture}")
        write_package(fixture, copy, replace={made.part: changed.encode()})
        copies.append((what, copy, row, message))
    return copies


def run_checks(fixture, output, window, profile, which):
    found = {}
    for name, check in (("cells", lambda: check_workbook.check(fixture, output, window)),
                        ("package", lambda: check_package.check(fixture, output)),
                        ("LibreOffice", lambda: check_libreoffice.check(fixture, output, profile))):
        if name in which:
            found[name] = check()
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("fixtures")
    parser.add_argument("--window", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--profile")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    every = {"cells", "package"} | ({"LibreOffice"} if args.profile else set())
    failures = []
    fixtures = [os.path.join(args.fixtures, name) for name in
                ("ledger-libreoffice.xlsx", "ledger-excel-layout.xlsx", "ledger-macro.xlsm")]
    for fixture in fixtures:
        made = HandMade(fixture, args.window)
        for totals in (None, made.totals()):
            kind = "with 汇总" if totals else "without 汇总"
            good = os.path.join(args.work, f"good-{kind}-{os.path.basename(fixture)}")
            made.write(good, totals=totals)
            for check, problems in run_checks(fixture, good, args.window, args.profile,
                                              every).items():
                print(f"{os.path.basename(fixture)}, correct output {kind}: {check}: "
                      f"{'passed' if not problems else problems}")
                if problems:
                    failures.append(f"{os.path.basename(fixture)}: {check} fails a correct "
                                    f"output {kind}")
    made = HandMade(fixtures[0], args.window)
    for number, (fault, changes, expected) in enumerate(faults(made, fixtures[0]), start=1):
        faulty = os.path.join(args.work, f"fault-{number}.xlsx")
        made.write(faulty, **changes)
        for check, problems in run_checks(fixtures[0], faulty, args.window, args.profile,
                                          expected & every).items():
            print(f"{fault}: {check}: {problems[0] if problems else 'NOT SEEN'}")
            if not problems:
                failures.append(f"{check} does not see: {fault}")
    # A cell the ledger cannot read: the row gets a 提示 and no 个提, not the window's reading.
    for what, copy, row, message in refusals(fixtures[0], args.window, args.work):
        made = HandMade(copy, args.window)
        # As the window reads the cell: a formula's cell as whatever text it holds.
        paid = made.placeholder_rows.get(row, made.outcomes[row])
        refused = dict(made.outcomes)
        refused[row] = ("", message)
        paid_on = dict(made.outcomes)
        paid_on[row] = paid
        for outcomes, name in ((refused, "refused"), (paid_on, "paid")):
            output = os.path.join(args.work, f"{os.path.basename(copy)}-{name}.xlsx")
            made.write(output, sheet=made.sheet(outcomes))
            problems = check_workbook.check(copy, output, args.window)
            if name == "refused":
                print(f"{what}, refused: cells: {'passed' if not problems else problems}")
                if problems:
                    failures.append(f"cells fails a correct output with {what}")
            else:
                print(f"{what}, paid {paid[0]}: cells: {problems[0] if problems else 'NOT SEEN'}")
                if not problems:
                    failures.append(f"cells does not see: {what} paid on")
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
