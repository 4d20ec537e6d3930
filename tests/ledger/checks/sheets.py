"""A small reader of workbook packages for the checkers, independent of the ledger's own: the
sheets in order, the shared strings, and each cell of a sheet with its kind and its text as
stored (a number's text exactly as written in its <v>, which openpyxl turns into a float).

Also what the checkers know of a ledger: the names of its columns, how a header is found, how a
row's selections and numbers are read.
"""
import posixpath
import re
import zipfile
import xml.etree.ElementTree as ElementTree

RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
STRICT_RELATIONSHIPS = "http://purl.oclc.org/ooxml/officeDocument/relationships"

# The columns the rule reads, the ones the ledger writes, and how far down a header may be.
PLATFORM, MESSAGE_TYPE, LEVEL, CUSTOMER = "平台类型", "短信类型", "销售类型", "客户类型"
PRICE, QUANTITY, TEAM = "单价", "数量", "团提"
REQUIRED = (PLATFORM, MESSAGE_TYPE, LEVEL, CUSTOMER, PRICE, QUANTITY)
RESULT, MESSAGE, WORKING = "个提", "提示", "明细"
OUTPUT_COLUMNS = (RESULT, MESSAGE, WORKING)
SALESPERSON = "销售员"
HEADER_SEARCH_ROWS = 20
TOTAL_ROW_NAMES = ("合计", "总计", "小计")
# A totals sheet the ledger adds after the ledger sheet.
TOTALS_SHEET = re.compile(r"^汇总( \(\d+\))?$")

# White space that the ledger ignores around a cell: ASCII spaces, tabs and line breaks, the
# ideographic space and the no-break space.
SPACES = " \t\n\r\v\f\u3000\u00a0"


def local(tag):
    return tag.rsplit("}", 1)[-1]


def column_number(letters):
    number = 0
    for letter in letters:
        number = number * 26 + ord(letter) - ord("A") + 1
    return number


def column_letters(number):
    letters = ""
    while number:
        number, rest = divmod(number - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def split_reference(reference):
    match = re.fullmatch(r"\$?([A-Z]+)\$?(\d+)", reference)
    if not match:
        raise ValueError(f"not a cell reference: {reference}")
    return int(match.group(2)), column_number(match.group(1))


class Cell:
    """kind: text, number, boolean, error, no-result (a formula without a usable result: none
    saved, or a workbook that asks for every formula to be calculated again when it is opened,
    so that what it saved are placeholders) or empty; text: as stored."""

    def __init__(self, kind, text, style=None, formula=None):
        self.kind, self.text, self.style, self.formula = kind, text, style, formula

    def __repr__(self):
        return f"Cell({self.kind}, {self.text!r})"


def run_text(element):
    """The text of an <si> or <is>: its <t>, or the <t> of each run; phonetic runs (<rPh>) are
    not part of it."""
    parts = []
    for child in element:
        name = local(child.tag)
        if name == "t":
            parts.append(child.text or "")
        elif name == "r":
            parts.extend(t.text or "" for t in child if local(t.tag) == "t")
    return "".join(parts)


class Package:
    def __init__(self, path):
        self.path = path
        self.zip = zipfile.ZipFile(path)
        self.names = self.zip.namelist()
        workbook = ElementTree.fromstring(self.zip.read("xl/workbook.xml"))
        relationships = self._relationships("xl/workbook.xml")
        self.sheets = []  # (name, part) in the workbook's order
        for element in workbook.iter():
            if local(element.tag) == "sheet":
                rid = (element.get(f"{{{RELATIONSHIPS}}}id") or
                       element.get(f"{{{STRICT_RELATIONSHIPS}}}id"))
                self.sheets.append((element.get("name"), relationships[rid]))
        self.active = 0
        for element in workbook.iter():
            if local(element.tag) == "workbookView":
                self.active = int(element.get("activeTab", "0"))
                break
        self.full_calc_on_load = any(
            local(element.tag) == "calcPr" and
            (element.get("fullCalcOnLoad") or "").strip() in ("1", "true")
            for element in workbook.iter())
        self.strings = []
        strings_part = next((part for part in relationships.values()
                             if part.endswith("sharedStrings.xml")), None)
        if strings_part and strings_part in self.names:
            root = ElementTree.fromstring(self.zip.read(strings_part))
            self.strings = [run_text(si) for si in root if local(si.tag) == "si"]

    def _relationships(self, part):
        folder, name = posixpath.split(part)
        rels = posixpath.join(folder, "_rels", name + ".rels")
        targets = {}
        for element in ElementTree.fromstring(self.zip.read(rels)):
            target = element.get("Target")
            if element.get("TargetMode") == "External":
                continue
            targets[element.get("Id")] = (target.lstrip("/") if target.startswith("/")
                                          else posixpath.normpath(posixpath.join(folder, target)))
        return targets

    def sheet_part(self, name):
        return dict(self.sheets)[name]

    def cells(self, part):
        """{(row, column): Cell} of a sheet part, rows and columns from 1; rows and cells
        without `r` follow the previous one."""
        cells = {}
        root = ElementTree.fromstring(self.zip.read(part))
        sheet_data = next(e for e in root if local(e.tag) == "sheetData")
        row_number = 0
        for row in sheet_data:
            row_number = int(row.get("r")) if row.get("r") else row_number + 1
            column = 0
            for c in row:
                if local(c.tag) != "c":
                    continue
                if c.get("r"):
                    _, column = split_reference(c.get("r"))
                else:
                    column += 1
                cells[(row_number, column)] = self._cell(c)
        return cells

    def _cell(self, c):
        kind = c.get("t", "n")
        children = {local(e.tag): e for e in c}
        value = children.get("v")
        value_text = value.text or "" if value is not None else None
        formula = children.get("f")
        formula_text = formula.text if formula is not None else None
        style = c.get("s")
        if formula is not None and (value is None or self.full_calc_on_load):
            # What was saved, if anything, is kept as the text: a placeholder, not a result.
            return Cell("no-result", value_text or "", style, formula_text)
        if kind == "s":
            return Cell("text", self.strings[int(value_text)], style, formula_text)
        if kind == "inlineStr":
            inline = children.get("is")
            return Cell("text", run_text(inline) if inline is not None else "", style)
        if kind in ("str", "d"):
            return Cell("text", value_text or "", style, formula_text)
        if kind == "b":
            return Cell("boolean", "TRUE" if value_text.strip() == "1" else "FALSE", style,
                        formula_text)
        if kind == "e":
            return Cell("error", value_text, style, formula_text)
        if value_text is None:
            return Cell("empty", "", style)
        return Cell("number", value_text, style, formula_text)


def header_name(text):
    """A header cell's name as the ledger compares it: without spaces around it and a trailing
    ":" or "："."""
    name = text.strip(SPACES)
    if name.endswith((":", "：")):
        name = name[:-1].strip(SPACES)
    return name


class Layout:
    """Where a ledger sheet's header is and which column holds what."""

    def __init__(self, header_row, columns, last_header_column):
        self.header_row = header_row
        self.columns = columns  # name -> column, for the names in REQUIRED, TEAM, OUTPUT_COLUMNS
        self.last_header_column = last_header_column

    def output_columns(self):
        return {self.columns[name] for name in OUTPUT_COLUMNS if name in self.columns}


def find_layout(cells):
    """The ledger's layout in a sheet's cells, or None when its first rows hold no header."""
    rows = {}
    for (row, column), cell in cells.items():
        if row <= HEADER_SEARCH_ROWS and cell.kind == "text":
            rows.setdefault(row, {})[column] = cell.text
    for row in sorted(rows):
        columns = {}
        for column in sorted(rows[row]):
            name = header_name(rows[row][column])
            if name in REQUIRED + (TEAM, SALESPERSON) + OUTPUT_COLUMNS:
                columns.setdefault(name, column)
        if all(name in columns for name in REQUIRED):
            last = max(column for (r, column), cell in cells.items()
                       if r == row and cell.kind != "empty")
            return Layout(row, columns, last)
    return None


def find_ledger_sheet(package):
    """The sheet the ledger wrote its columns into: the first, active sheet first, whose header
    has 个提 and 提示. Returns (name, part, cells, layout) or None."""
    order = list(range(len(package.sheets)))
    if package.active < len(order):
        order.remove(package.active)
        order.insert(0, package.active)
    for index in order:
        name, part = package.sheets[index]
        cells = package.cells(part)
        layout = find_layout(cells)
        if layout and RESULT in layout.columns and MESSAGE in layout.columns:
            return name, part, cells, layout
    return None


def selection(column, text):
    """The test form's serial number for a selection cell: "" for an empty cell, None for a
    value that is not one of the column's options."""
    value = text.strip(SPACES)
    if not value:
        return ""
    if column == PLATFORM:
        return {"正规": "5", "四大": "6"}.get(value)
    if column == MESSAGE_TYPE:
        return {"商超": "7", "行业": "8"}.get(value)
    if column == CUSTOMER:
        return {"新客户": "3", "老客户": "4"}.get(value)
    level = value.upper()
    if re.fullmatch(r"S[1-7]", level):
        return "1" if level <= "S3" else "2"
    return {"S1-S3": "1", "S4-S7": "2"}.get(level)


def is_whole_number(prefix_bytes, rest):
    """Whether a text cell is a number and nothing else, given how much of it the window reads
    as its number and what follows: white space around it and one 元 after it are allowed."""
    white = " \t\n\v\f\r\u3000"
    rest = rest.lstrip(white)
    if prefix_bytes > 0 and rest.startswith("元"):
        rest = rest[1:].lstrip(white)
    return rest == ""
