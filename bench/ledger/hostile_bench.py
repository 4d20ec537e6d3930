#!/usr/bin/python3
"""Runs quorvane-ledger on the worst input for each bound it enforces, and on combinations of
them, and reports for each: the input's size on disk, the exit code, the first line of what the
program said, the wall time and the peak resident memory (GNU time's %M), and whether that peak
stayed within the one ceiling the program keeps for a whole run, 256 MiB whatever the input (the
benchmark's 200,000-row workbook has a goal of its own, under 64 MiB).

    bench/ledger/hostile_bench.py [build/native/ledger/quorvane-ledger] [--only NAME]...
        [--cache build/bench-cache] [--list] [--timeout 300] [--address-space-mib 4096]

A bound is measured at its edge: the largest input it lets through, which must be accepted
within the ceiling, and the smallest it refuses, which must be refused, also within it. Each case
says which it expects; the figures are for reading, not a test: the script exits 0 whatever it
measured, and prints a table at the end with every case that broke the ceiling, was refused
although it is within the bounds, was accepted past one, or took more than 30 seconds.

The inputs are made with zipfile and zlib, the large parts streamed a piece at a time (so that
the script holds a few megabytes, not the hundreds that some parts inflate to), and kept in
DIR/hostile/ under a name that changes with the code that makes them, so that they are made once.
Where an input must inflate past 256 MiB without being a zip bomb by the package's rule (more
than 200 times its packed size), its text varies just enough to pack about 150:1.

Each run gets an address-space limit (default 4 GiB) and a timeout, so that an input that makes
the program take gigabytes or minutes is reported as such without taking the machine with it:
a run that hits the limit fails to allocate, and its peak is at least that far past the ceiling.
"""
import argparse
import fnmatch
import hashlib
import inspect
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ledger_bench  # noqa: E402

MIB = 1 << 20
CEILING_MIB = 256  # the whole run's memory, whatever the input
BENCH_PEAK_MIB = ledger_bench.PEAK_MIB  # the benchmark workbook's goal
SLOW_SECONDS = 30

# The program's bounds, as ledger/ states them (the cases are made at their edges).
MAX_SHARED_STRINGS_MEMORY = 48 * MIB  # formats/xlsx/shared_strings.h (and 4 bytes a string)
SHARED_STRINGS_BLOCK = 1 * MIB  # formats/xlsx/shared_strings.cpp: strings kept in such blocks
MAX_ELEMENT_DEPTH = 256  # package/xml_parser.h
MAX_MARKUP_BYTES = 8 * MIB  # package/xml_parser.h
MAX_PARSER_MEMORY = 40 * MIB  # package/xml_parser.h: expat's own memory, for each part
MAX_NAMESPACE_BYTES = 1 * MIB  # package/xml_parser.h: the declarations in scope,
NAMESPACE_BINDING = 64  # each counted with its prefix, its URI and a Binding (two std::string)
MAX_ROW_BYTES = 8 * MIB  # formats/xlsx/sheet_reader.h
MAX_INFLATED_SIZE, MAX_INFLATION_RATIO = 256 * MIB, 200  # package/zip_package.h
MAX_ENTRIES, MAX_DIRECTORY_BYTES = 65_534, 4 * MIB  # package/zip_package.h
MAX_PART_IN_MEMORY = 4 * MIB  # formats/xlsx/package_parts.h
MAX_SHEETS_EXAMINED, MAX_BYTES_EXAMINED = 1024, 256 * MIB  # formats/xlsx/workbook_table.cpp
MAX_GROUPS, MAX_GROUP_NAME_BYTES, MAX_WIDE_SUMS = 1_048_574, 16 * MIB, 8192  # run/totals.h
MAX_RECORD_SIZE, MAX_FIELDS = 64 * MIB, 65_536  # formats/csv/csv_reader.h
HEADER_SEARCH_ROWS = 20  # table/table.h
SHEET_ROWS = 1_048_576

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_RELATIONSHIPS = "http://schemas.openxmlformats.org/package/2006/relationships"
CONTENT_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types"
X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
DATE = (2026, 12, 1, 9, 30, 0)
REQUIRED = ["平台类型", "短信类型", "销售类型", "客户类型", "单价", "数量"]
SALE = ["正规", "商超", "S1", "新客户"]
GROUP_COLUMN = "合同号"  # a column whose every row differs

# ---------------------------------------------------------------------------------------------
# Pieces of text.
# ---------------------------------------------------------------------------------------------

def varied_text(size, seed=7):
    """`size` bytes of lowercase text that deflate packs about 150:1 (a run of 'x' with one
    other letter every 400 bytes): large parts made of it inflate past 256 MiB without passing
    the zip-bomb ratio of 200:1, and fill only a few megabytes on disk."""
    period = 401
    unit = bytearray(b"x" * period * 2621)  # about 1 MiB, repeated: deflate's window is 32 KiB
    state = seed
    for i in range(period - 1, len(unit), period):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        unit[i] = 97 + state % 23
    unit = bytes(unit)
    whole, rest = divmod(size, len(unit))
    return unit * whole + unit[:rest]


def chunked(pieces, size=MIB):
    """Joins small str or bytes pieces into pieces of about `size` bytes: zipfile's writes and
    zlib each cost a call, and a part of millions of elements would otherwise take minutes."""
    batch, held = [], 0
    for piece in pieces:
        if isinstance(piece, str):
            piece = piece.encode()
        batch.append(piece)
        held += len(piece)
        if held >= size:
            yield b"".join(batch)
            batch, held = [], 0
    if batch:
        yield b"".join(batch)


def column_name(index):
    """A, B, ..., Z, AA, ... for a 0-based column."""
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def inline(reference, text):
    return f'<c r="{reference}" t="inlineStr"><is><t>{text}</t></is></c>'


def header_row(r, extra=()):
    cells = [inline(f"{column_name(i)}{r}", name) for i, name in enumerate(REQUIRED + list(extra))]
    return f'<row r="{r}">' + "".join(cells) + "</row>"


def sale_cells(r, price="10", quantity="100"):
    cells = [inline(f"{column_name(i)}{r}", text) for i, text in enumerate(SALE)]
    return "".join(cells) + f'<c r="E{r}"><v>{price}</v></c><c r="F{r}"><v>{quantity}</v></c>'


def sale_row(r, extra=""):
    return f'<row r="{r}">{sale_cells(r)}{extra}</row>'


def shared_sale_row(r, extra=""):
    """A sale whose four selections are shared strings 0 to 3 (SALE), as Excel writes them."""
    cells = "".join(f'<c r="{column_name(i)}{r}" t="s"><v>{i}</v></c>' for i in range(4))
    return (f'<row r="{r}">{cells}<c r="E{r}"><v>10</v></c><c r="F{r}"><v>100</v></c>'
            f"{extra}</row>")


def sheet_start(dimension=None):
    return (DECLARATION + f'<worksheet xmlns="{MAIN}" xmlns:r="{RELATIONSHIPS}">'
            + (f'<dimension ref="{dimension}"/>' if dimension else "")
            + '<sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetData>')


SHEET_END = "</sheetData></worksheet>"


def wide_row(r, size, first_column, text=None):
    """Row `r` whose XML is exactly `size` bytes: cells of inline text from `first_column` on,
    from `text` (bytes, at least `size` long) or 'x'; at most 32,000 characters a cell (a cell
    holds 32,767). The cells get shorter towards the end of the row, down to 500 bytes: the
    reader once counted the text of the cell it had just read twice while it checked a row's
    size (row-last-cell-twice), and with the last cell small what it counts stays under the
    bound as long as the row's text does, so that the row measures the memory of a row at the
    bound whichever way it counts. Returns the row and the last column it uses."""
    opening, closing = f'<row r="{r}">'.encode(), b"</row>"
    tail = b"</t></is></c>"

    def head(column):
        return f'<c r="{column_name(column)}{r}" t="inlineStr"><is><t>'.encode()

    taper = [16_000, 8_000, 4_000, 2_000, 1_000, 500]
    full = 0
    while True:
        lengths = [32_000] * full + taper
        columns = range(first_column, first_column + 1 + len(lengths))
        tags = sum(len(head(column)) + len(tail) for column in columns)
        first = size - len(opening) - len(closing) - tags - sum(lengths)
        if first <= 32_000:
            break
        full += 1
    if first < 1:
        raise ValueError("row too small for its cells")
    parts, offset = [opening], 0
    for column, length in zip(columns, [first] + lengths):
        body = text[offset:offset + length] if text is not None else b"x" * length
        offset += length
        parts += [head(column), body, tail]
    row = b"".join(parts + [closing])
    assert len(row) == size
    return row, columns[-1]


# ---------------------------------------------------------------------------------------------
# Packages.
# ---------------------------------------------------------------------------------------------

def add_entry(book, name, content, level=6, stored=False):
    """One entry: bytes or str whole, or an iterable of pieces streamed into it."""
    info = zipfile.ZipInfo(name, DATE)
    info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
    info._compresslevel = level  # ZipInfo has no public level before Python 3.13
    if isinstance(content, str):
        content = content.encode()
    if isinstance(content, bytes):
        book.writestr(info, content)
        return
    # Streamed entries past 2 GiB would need ZIP64; none here is that large.
    with book.open(info, "w", force_zip64=False) as out:
        for piece in chunked(content):
            out.write(piece)


def write_workbook(path, parts, sheets=None, strings=None, calc_chain=None, workbook_extra="",
                   entries_after=(), level=6, padded=False):
    """A workbook package: `parts` maps each sheet part's name (under xl/worksheets/) to its
    content, `sheets` lists the sheets as (name, part name) in the workbook's order (several may
    share a part, each through a relationship of its own; by default one sheet per part, the
    first named 台账), `strings` is the shared-string part and `calc_chain` the calculation
    chain, each content or None; `workbook_extra` goes into the workbook part after the sheets;
    `entries_after` are further (name, content, stored) entries at the end of the package.
    `padded` fills the workbook's relationships and the content types with entries for parts
    that are not there, up to just under the 4 MiB a part held in memory may take."""
    if sheets is None:
        sheets = [("台账" if i == 0 else f"表{i + 1}", name) for i, name in enumerate(parts)]
    relationships = [f'<Relationship Id="rId{i + 1}" Type="{RELATIONSHIPS}/worksheet" '
                     f'Target="worksheets/{part}"/>' for i, (_, part) in enumerate(sheets)]
    targets = dict.fromkeys(part for _, part in sheets)
    relationships.append(f'<Relationship Id="rIdS" Type="{RELATIONSHIPS}/styles" '
                         'Target="styles.xml"/>')
    types = [f'<Override PartName="/xl/worksheets/{part}" ContentType="application/vnd.'
             'openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' for part in targets]
    if strings is not None:
        relationships.append(f'<Relationship Id="rIdT" Type="{RELATIONSHIPS}/sharedStrings" '
                             'Target="sharedStrings.xml"/>')
        types.append('<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.'
                     'openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>')
    if calc_chain is not None:
        relationships.append(f'<Relationship Id="rIdC" Type="{RELATIONSHIPS}/calcChain" '
                             'Target="calcChain.xml"/>')
        types.append('<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.'
                     'openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>')
    listed = "".join(f'<sheet name="{name}" sheetId="{i + 1}" r:id="rId{i + 1}"/>'
                     for i, (name, _) in enumerate(sheets))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as book:
        add_entry(book, "[Content_Types].xml",
                  DECLARATION + f'<Types xmlns="{CONTENT_TYPES}"><Default Extension="rels" '
                  'ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                  '<Default Extension="xml" ContentType="application/xml"/><Override PartName='
                  '"/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument'
                  '.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" '
                  'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.'
                  'styles+xml"/>' + "".join(types)
                  + (padding(TYPES_PADDING, 1500 + sum(map(len, types))) if padded else "")
                  + "</Types>")
        add_entry(book, "_rels/.rels",
                  DECLARATION + f'<Relationships xmlns="{PACKAGE_RELATIONSHIPS}"><Relationship '
                  f'Id="rId1" Type="{RELATIONSHIPS}/officeDocument" Target="xl/workbook.xml"/>'
                  "</Relationships>")
        add_entry(book, "xl/workbook.xml",
                  DECLARATION + f'<workbook xmlns="{MAIN}" xmlns:r="{RELATIONSHIPS}"><bookViews>'
                  f'<workbookView xWindow="0" yWindow="0"/></bookViews><sheets>{listed}</sheets>'
                  f'{workbook_extra}<calcPr calcId="191029"/></workbook>')
        add_entry(book, "xl/_rels/workbook.xml.rels",
                  DECLARATION + f'<Relationships xmlns="{PACKAGE_RELATIONSHIPS}">'
                  + "".join(relationships)
                  + (padding(RELATIONSHIPS_PADDING, 300 + sum(map(len, relationships)))
                     if padded else "")
                  + "</Relationships>")
        add_entry(book, "xl/styles.xml",
                  DECLARATION + f'<styleSheet xmlns="{MAIN}"><cellXfs count="1"><xf numFmtId="0"/>'
                  "</cellXfs></styleSheet>")
        if strings is not None:
            add_entry(book, "xl/sharedStrings.xml", strings, level)
        for part, content in parts.items():
            add_entry(book, f"xl/worksheets/{part}", content, level)
        if calc_chain is not None:
            add_entry(book, "xl/calcChain.xml", calc_chain, level)
        for name, content, stored in entries_after:
            add_entry(book, name, content, level, stored)


RELATIONSHIPS_PADDING = (f'<Relationship Id="rIdP{{}}" Type="{RELATIONSHIPS}/customXml" '
                         'Target="../customXml/item{}.xml"/>')
TYPES_PADDING = '<Override PartName="/customXml/item{}.xml" ContentType="application/xml"/>'


def padding(element, used):
    """Elements (a format with {} for a number) that take a part of `used` bytes to within
    1 KiB of the 4 MiB a part held in memory may take."""
    pieces, size, i = [], used, 0
    while True:
        piece = element.format(i, i)
        if size + len(piece.encode()) > MAX_PART_IN_MEMORY - 1024:
            return "".join(pieces)
        pieces.append(piece)
        size += len(piece.encode())
        i += 1


def defined_names(used, sheets):
    """<definedNames> of names scoped to the last of `sheets` sheets (which the totals sheet
    moves on, when it is not the first), taking a workbook part of `used` bytes to within 1 KiB
    of 4 MiB."""
    return ("<definedNames>"
            + padding('<definedName name="n{}" localSheetId="' + str(sheets - 1)
                      + '">表2!$A$1</definedName>', used + 40)
            + "</definedNames>")


def directory_fillers(entries, directory_bytes, names):
    """Empty stored entries that bring a package whose entries are `names` to `entries`
    entries with `directory_bytes` bytes of names in its central directory."""
    fillers = entries - len(names)
    room = directory_bytes - sum(len(name.encode()) for name in names)
    base, extra = divmod(room, fillers)
    result = []
    for i in range(fillers):
        stem = f"customXml/item{i}-"
        length = base + (1 if i < extra else 0)
        result.append((stem + "x" * (length - len(stem)), b"", True))
    return result


def shared_strings(items, count=None):
    """The shared-string part over an iterable of <si> bodies (str), streamed."""
    yield DECLARATION + f'<sst xmlns="{MAIN}"' + (f' uniqueCount="{count}"' if count else "") + ">"
    yield from items
    yield "</sst>"


class StringTable:
    """The shared-string table's memory as the program counts it: texts in 1 MiB blocks (a
    longer text gets a block of its own size, and the rest of a block that a text does not fit
    in counts as taken), and 4 bytes a string."""

    def __init__(self):
        self.memory, self.free, self.count = 0, 0, 0

    def add(self, size):
        """Keeps a string of `size` bytes; False when it would pass the bound."""
        if self.free < size or self.memory == 0:
            capacity = max(SHARED_STRINGS_BLOCK, size)
            if self.memory + capacity > MAX_SHARED_STRINGS_MEMORY:
                return False
            self.memory += capacity
            self.free = capacity
        if self.memory + 4 > MAX_SHARED_STRINGS_MEMORY:
            return False
        self.memory += 4
        self.free -= size
        self.count += 1
        return True

    def empty_strings_left(self):
        """How many empty strings still fit (they never need a block of their own)."""
        return (MAX_SHARED_STRINGS_MEMORY - self.memory) // 4 if self.memory else 0


def strings_that_fit(sizes):
    """How many strings of the given sizes (bytes, in order) the table keeps before its bound."""
    table = StringTable()
    for size in sizes:
        if not table.add(size):
            break
    return table.count


def ledger_sheet(rows=2, tail="", extra=""):
    """A small ledger: the header, rows-1 sales, then `tail` after the rows."""
    yield sheet_start("A1:F" + str(rows)) + header_row(1)
    for r in range(2, rows + 1):
        yield sale_row(r)
    yield "</sheetData>"
    if isinstance(tail, str):
        yield tail
    else:
        yield from tail
    yield extra + "</worksheet>"


# ---------------------------------------------------------------------------------------------
# The cases. Each maker writes its input at `path` and returns the program's arguments before
# the input (none for most) and a note on the input's shape.
# ---------------------------------------------------------------------------------------------

CASES = []


def case(name, expect, ext=".xlsx", goal_mib=CEILING_MIB):
    """Registers a maker: `expect` is "accepted" or "refused" (what the bounds say of it)."""
    def register(maker):
        CASES.append({"name": name, "expect": expect, "ext": ext, "goal": goal_mib,
                      "make": maker,
                      "what": " ".join(inspect.getdoc(maker).split("\n\n")[0].split())})
        return maker
    return register


def empty_strings(path, count):
    write_workbook(path, {"sheet1.xml": ledger_sheet(50)},
                   strings=shared_strings(("<si/>" for _ in range(count)), count))
    return [], f"{count:,} empty shared strings"


EMPTY_STRINGS_FIT = 1 + (MAX_SHARED_STRINGS_MEMORY - SHARED_STRINGS_BLOCK - 4) // 4


@case("strings-empty-max", "accepted")
def _(path):
    """Shared strings: as many empty strings (<si/>) as the table's 48 MiB take, each counted
    with its 4 bytes; the ledger itself in inline strings."""
    return empty_strings(path, EMPTY_STRINGS_FIT)


@case("strings-empty-over", "refused")
def _(path):
    """Shared strings: one empty string more than the table's 48 MiB take."""
    return empty_strings(path, EMPTY_STRINGS_FIT + 1)


def text_strings(path, count, length):
    text = varied_text(length * 64)

    def items():
        for i in range(count):
            start = (i * 37) % (len(text) - length)
            yield "<si><t>" + text[start:start + length].decode() + "</t></si>"
    write_workbook(path, {"sheet1.xml": ledger_sheet(50)}, strings=shared_strings(items(), count))
    return [], f"{count:,} shared strings of {length:,} bytes ({count * length / 1e6:,.0f} MB)"


@case("strings-text-max", "accepted")
def _(path):
    """Shared strings: as many 1,000-byte texts as the table's 48 MiB take (1 MiB blocks, the
    rest of a block that a text does not fit in counted as taken)."""
    return text_strings(path, strings_that_fit(1000 for _ in range(10**6)), 1000)


@case("strings-text-huge", "refused")
def _(path):
    """Shared strings: 400 MB of 1,000-byte texts, packed about 150:1 (not a zip bomb by the
    package's rule), refused at the table's 48 MiB."""
    return text_strings(path, 400_000, 1000)


@case("strings-one-text-max", "accepted")
def _(path):
    """Shared strings: texts of just under 8 MiB each, the longest one text may be, each in a
    block of its own size, as many as the table's 48 MiB take (six)."""
    size = MAX_MARKUP_BYTES - 64
    count = strings_that_fit(size for _ in range(10))
    text = varied_text(size).decode()
    write_workbook(path, {"sheet1.xml": ledger_sheet(50)},
                   strings=shared_strings(f"<si><t>{text}</t></si>" for _ in range(count)))
    return [], f"{count} shared strings of 8 MiB - 64 bytes"


@case("nesting-max", "accepted")
def _(path):
    """Elements nested exactly 256 deep (the worksheet is the first) after the rows."""
    below = MAX_ELEMENT_DEPTH - 1
    tail = "<extLst>" + "<ext>" * (below - 1) + "</ext>" * (below - 1) + "</extLst>"
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, tail)})
    return [], f"{MAX_ELEMENT_DEPTH} levels"


@case("nesting-deep", "refused")
def _(path):
    """20 million nested <extLst> after the rows: 160 MB of sheet XML packed into a few
    hundred KB."""
    def tail():
        piece = "<extLst>" * 100_000
        for _ in range(200):
            yield piece
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, tail())}, level=9)
    return [], "20,000,000 nested elements"


@case("rows-above-header", "accepted")
def _(path):
    """19 rows above the header (it may be on row 20), each 8 MiB - 1 KiB of XML and text, just
    under the row bound, then the header and 5,000 sales."""
    last = [0]

    def sheet():
        yield sheet_start()
        for r in range(1, HEADER_SEARCH_ROWS):
            row, column = wide_row(r, MAX_ROW_BYTES - 1024, 0)
            last[0] = max(last[0], column)
            yield row
        yield header_row(HEADER_SEARCH_ROWS)
        for r in range(HEADER_SEARCH_ROWS + 1, HEADER_SEARCH_ROWS + 5001):
            yield sale_row(r)
        yield SHEET_END
    write_workbook(path, {"sheet1.xml": sheet()})
    return [], "19 rows of 8 MiB - 1 KiB above the header, 5,000 sales"


@case("row-over", "refused")
def _(path):
    """One row above the header of 8 MiB + 64 KiB of XML (8 MiB + 52 KB of text)."""
    def sheet():
        yield sheet_start()
        yield wide_row(1, MAX_ROW_BYTES + 64 * 1024, 0)[0]
        yield header_row(2)
        yield sale_row(3)
        yield SHEET_END
    write_workbook(path, {"sheet1.xml": sheet()})
    return [], "a row of 8 MiB + 64 KiB above the header"


@case("rows-long", "accepted")
def _(path):
    """100 sales, each row 8 MiB - 1 KiB (a note of 261 cells of 32,000 characters after the
    sale), 800 MB of sheet XML packed about 150:1."""
    size = MAX_ROW_BYTES - 1024
    text = varied_text(size)
    probe, last = wide_row(2, size - len(sale_cells(2).encode()), 6, text)
    del probe
    rows = 101

    def sheet():
        yield sheet_start(f"A1:{column_name(last)}{rows}") + header_row(1)
        for r in range(2, rows + 1):
            cells = sale_cells(r).encode()
            row, _ = wide_row(r, size - len(cells), 6, text)
            # The sale's cells go right after the row's start tag.
            start = row.index(b">") + 1
            yield row[:start] + cells + row[start:]
        yield SHEET_END
    write_workbook(path, {"sheet1.xml": sheet()}, level=9)
    return [], f"{rows - 1} rows of 8 MiB - 1 KiB, to column {column_name(last)}"


@case("row-last-cell-twice", "accepted")
def _(path):
    """A sale with one note cell of 5 MiB of text: the row's XML and text are both well under
    the 8 MiB bound of a row."""
    note = varied_text(5 * MIB).decode()

    def sheet():
        yield sheet_start("A1:G3") + header_row(1, ["备注"])
        yield sale_row(2, inline("G2", note))
        yield sale_row(3)
        yield SHEET_END
    write_workbook(path, {"sheet1.xml": sheet()})
    return [], "a row of one 5 MiB cell"


@case("cells-long-numbers", "accepted")
def _(path):
    """Sales whose 单价 is one cell of 4 MiB - 4 KiB (half of a row's 8 MiB) that reads as a
    number or almost: digits, digits in groups of three with commas, a fraction of zeros,
    full-width digits, one bad character at the end."""
    size = MAX_ROW_BYTES // 2 - 4096
    texts = ["1" * size, "1" + ",111" * (size // 4 - 1), "0." + "0" * (size - 3) + "1",
             "１" * (size // 3), "9" * (size - 1) + "x"]
    rows = len(texts) + 1

    def sheet():
        yield sheet_start(f"A1:F{rows}") + header_row(1)
        for r, text in enumerate(texts, start=2):
            cells = "".join(inline(f"{column_name(i)}{r}", t) for i, t in enumerate(SALE))
            yield (f'<row r="{r}">{cells}{inline(f"E{r}", text)}<c r="F{r}"><v>100</v></c>'
                   "</row>")
        yield SHEET_END
    write_workbook(path, {"sheet1.xml": sheet()})
    return [], "5 rows with a 4 MiB 单价"


def markup(path, size, comment):
    if comment:
        opening, closing = "<!--", "-->"
    else:
        opening, closing = '<phoneticPr fontId="1" x="', '"/>'
    body = "a" * (size - len(opening) - len(closing))
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, opening + body + closing)})
    return [], f"one {'comment' if comment else 'start tag'} of {size:,} bytes after the rows"


@case("tag-under", "accepted")
def _(path):
    """One start tag after the rows, its attribute making it 8 MiB - 1 KiB."""
    return markup(path, MAX_MARKUP_BYTES - 1024, False)


@case("tag-over", "refused")
def _(path):
    """One start tag after the rows of 8 MiB + 1 KiB."""
    return markup(path, MAX_MARKUP_BYTES + 1024, False)


@case("tag-over-512k", "refused")
def _(path):
    """One start tag after the rows of 8 MiB + 512 KiB (two of the sheet's 256 KiB reads past
    the bound)."""
    return markup(path, MAX_MARKUP_BYTES + 512 * 1024, False)


@case("comment-under", "accepted")
def _(path):
    """One comment after the rows of 8 MiB - 1 KiB."""
    return markup(path, MAX_MARKUP_BYTES - 1024, True)


@case("comment-over-512k", "refused")
def _(path):
    """One comment after the rows of 8 MiB + 512 KiB."""
    return markup(path, MAX_MARKUP_BYTES + 512 * 1024, True)


@case("hyperlinks", "accepted")
def _(path):
    """700,000 hyperlinks after the rows (about 45 MB of XML)."""
    link = '<hyperlink ref="A2" r:id="rId1" tooltip="合同" display="x"/>'

    def tail():
        yield "<hyperlinks>"
        for _ in range(700):
            yield link * 1000
        yield "</hyperlinks>"
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, tail())})
    return [], "700,000 <hyperlink>"


def headerless_part(size):
    """A sheet part of 20 rows of text, no header among them: `size` bytes of rows."""
    each = size // HEADER_SEARCH_ROWS

    def part():
        yield sheet_start()
        for r in range(1, HEADER_SEARCH_ROWS + 1):
            yield wide_row(r, each, 0)[0]
        yield SHEET_END
    return part()


@case("same-part-200", "refused")
def _(path):
    """200 sheets that all point at one 20 MB part of 20 rows, no header anywhere: the part is
    read once (the time shows it), and the run says there is no header."""
    write_workbook(path, {"shared.xml": headerless_part(20_000_000)},
                   sheets=[(f"表{i + 1}", "shared.xml") for i in range(200)])
    return [], "200 sheets -> one 20 MB part"


@case("same-part-200-ledger", "accepted")
def _(path):
    """200 sheets that all point at one 20 MB headerless part, then the ledger sheet: the
    shared part must count once towards the 256 MiB that choosing may read."""
    write_workbook(path, {"shared.xml": headerless_part(20_000_000),
                          "ledger.xml": ledger_sheet(50)},
                   sheets=[(f"表{i + 1}", "shared.xml") for i in range(200)]
                   + [("台账", "ledger.xml")])
    return [], "200 sheets -> one 20 MB part, then the ledger"


def many_sheets(path, count):
    parts = {f"sheet{i}.xml": sheet_start() + SHEET_END for i in range(1, count)}
    parts[f"sheet{count}.xml"] = ledger_sheet(50)
    write_workbook(path, parts, sheets=[(f"表{i}", f"sheet{i}.xml") for i in range(1, count + 1)])
    return [], f"{count:,} sheets, the ledger last"


@case("sheets-max", "accepted")
def _(path):
    """1,024 sheets (as many as choosing examines), each its own empty part, the ledger last."""
    return many_sheets(path, MAX_SHEETS_EXAMINED)


@case("sheets-over", "refused")
def _(path):
    """1,025 sheets, each its own empty part, the ledger last: one more than choosing
    examines (--sheet would name it)."""
    return many_sheets(path, MAX_SHEETS_EXAMINED + 1)


def examined(path, count):
    parts = {f"sheet{i}.xml": headerless_part(20 * MIB) for i in range(1, count + 1)}
    parts["ledger.xml"] = ledger_sheet(50)
    write_workbook(path, parts, level=9)
    return [], f"{count} headerless sheets of 20 MiB of rows, then the ledger"


@case("examined-bytes-max", "accepted")
def _(path):
    """12 sheets whose first 20 rows take 20 MiB each and hold no header, then the ledger:
    240 MiB read while choosing, under the 256 MiB it may read."""
    return examined(path, 12)


@case("examined-bytes-over", "refused")
def _(path):
    """13 such sheets, then the ledger: 260 MiB to read while choosing."""
    return examined(path, 13)


def group_name(i):
    """Group i's name: 16 bytes in UTF-8, so that the most groups take the most name bytes
    (1,048,574 of them 32 bytes under the 16 MiB the names may take)."""
    return f"合同{i:010d}"


def grouped_csv(path, groups, utf16=False, above=b""):
    header = ",".join(REQUIRED + [GROUP_COLUMN]) + "\r\n"
    sale = ",".join(SALE) + ",10,100,"

    def lines():
        yield above
        yield header
        for i in range(groups):
            yield f"{sale}{group_name(i)}\r\n"
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" if utf16 else b"\xef\xbb\xbf")
        for piece in chunked(lines()):
            out.write(piece.decode().encode("utf-16-le") if utf16 else piece)
    return ["--group-by", GROUP_COLUMN]


@case("csv-groups-max", "accepted", ".csv")
def _(path):
    """A CSV ledger grouped by a column whose every row differs: 1,048,574 groups (the most the
    totals take) of 16-byte names (together just under the 16 MiB the names may take)."""
    return grouped_csv(path, MAX_GROUPS), f"{MAX_GROUPS:,} groups of 16 bytes"


@case("csv-groups-over", "refused", ".csv")
def _(path):
    """The same with one group more."""
    return grouped_csv(path, MAX_GROUPS + 1), f"{MAX_GROUPS + 1:,} groups"


@case("csv-group-names-over", "refused", ".csv")
def _(path):
    """513 groups of 32 KiB names: 16 MiB + 32 KiB of names."""
    header = ",".join(REQUIRED + [GROUP_COLUMN]) + "\r\n"
    sale = ",".join(SALE) + ",10,100,"
    groups = MAX_GROUP_NAME_BYTES // (32 * 1024) + 1
    with open(path, "wb") as out:
        out.write(b"\xef\xbb\xbf" + header.encode())
        for i in range(groups):
            out.write(f"{sale}{i:05d}{'名' * 10921}x\r\n".encode())
    return ["--group-by", GROUP_COLUMN], f"{groups:,} groups of 32 KiB"


def wide_sums(path, groups):
    header = ",".join(REQUIRED + [GROUP_COLUMN]) + "\r\n"
    with open(path, "wb") as out:
        out.write(b"\xef\xbb\xbf" + header.encode())
        for i in range(groups):
            # A 个提 of 3e+201 needs a sum of 202 digits: a wide sum of its own.
            out.write(f"{','.join(SALE)},1e200,100,g{i}\r\n".encode())
    return ["--group-by", GROUP_COLUMN], f"{groups:,} groups each with a 202-digit sum"


@case("csv-wide-sums-max", "accepted", ".csv")
def _(path):
    """8,192 groups whose sums need more than the fixed 36 digits (a price of 1e200)."""
    return wide_sums(path, MAX_WIDE_SUMS)


@case("csv-wide-sums-over", "refused", ".csv")
def _(path):
    """8,193 such groups."""
    return wide_sums(path, MAX_WIDE_SUMS + 1)


def grouped_workbook(path, groups, shared_names=False, big_row=False, big_tag=False,
                     **package):
    """The ledger in a sheet grouped by 合同号: the header on row 1 (or 2, below one row of
    8 MiB - 1 KiB), then a sale per group. Names inline, or shared strings (after the four
    selections) with the table filled to its bound by 1 MiB texts and empty strings.
    `package` goes to write_workbook."""
    first = 2 if big_row else 1
    last_row = first + groups
    if last_row > SHEET_ROWS:
        raise ValueError("more rows than a sheet has")
    strings = None
    if shared_names:
        table = StringTable()
        for size in [len(s.encode()) for s in SALE] + [len(group_name(0).encode())] * groups:
            assert table.add(size)
        padding = 0
        while table.add(MIB):
            padding += 1
        empties = table.empty_strings_left()

        def items():
            for text in SALE:
                yield f"<si><t>{text}</t></si>"
            for i in range(groups):
                yield f"<si><t>{group_name(i)}</t></si>"
            filler = "<si><t>" + varied_text(MIB).decode() + "</t></si>"
            for _ in range(padding):
                yield filler
            for _ in range(empties):
                yield "<si/>"
        strings = shared_strings(items())

    def sheet():
        yield sheet_start(f"A1:G{last_row}")
        if big_row:
            yield wide_row(1, MAX_ROW_BYTES - 1024, 0)[0]
        yield header_row(first, [GROUP_COLUMN])
        for i in range(groups):
            r = first + 1 + i
            name = (f'<c r="G{r}" t="s"><v>{4 + i}</v></c>' if shared_names
                    else inline(f"G{r}", group_name(i)))
            yield shared_sale_row(r, name)
        yield "</sheetData>"
        if big_tag:
            yield '<phoneticPr fontId="1" x="' + "a" * (MAX_MARKUP_BYTES - 1024 - 30) + '"/>'
        yield "</worksheet>"
    if strings is None:
        strings = shared_strings(f"<si><t>{text}</t></si>" for text in SALE)
    write_workbook(path, {"sheet1.xml": sheet()}, strings=strings, **package)
    return ["--group-by", GROUP_COLUMN]


@case("xlsx-groups-max", "accepted")
def _(path):
    """A workbook grouped by a column whose every row differs: 1,048,574 groups of 16-byte
    inline names, every row of the sheet used (the header, the sales, and 合计 to come)."""
    return grouped_workbook(path, MAX_GROUPS), f"{MAX_GROUPS:,} groups"


@case("xlsx-groups-over", "refused")
def _(path):
    """The same with one group more (the sheet's last row)."""
    return grouped_workbook(path, MAX_GROUPS + 1), f"{MAX_GROUPS + 1:,} groups"


def csv_big_record(path, record_size, utf16=False, sales=1000):
    """One record of `record_size` bytes (UTF-8) above the header, then `sales` sales."""
    above = varied_text(record_size) + b"\r\n"
    header = ",".join(REQUIRED) + "\r\n"
    sale = ",".join(SALE) + ",10,100\r\n"
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" if utf16 else b"\xef\xbb\xbf")
        for piece in chunked([above, header] + [sale] * sales):
            out.write(piece.decode().encode("utf-16-le") if utf16 else piece)
    return [], f"a record of {record_size:,} bytes above the header, {sales:,} sales"


@case("csv-record-max", "accepted", ".csv")
def _(path):
    """A CSV ledger with one record of 64 MiB - 1 KiB above the header (the longest record is
    64 MiB), then 1,000 sales."""
    return csv_big_record(path, MAX_RECORD_SIZE - 1024)


@case("csv-record-over", "refused", ".csv")
def _(path):
    """The same record 64 MiB + 1 KiB long."""
    return csv_big_record(path, MAX_RECORD_SIZE + 1024)


@case("csv-record-max-utf16", "accepted", ".csv")
def _(path):
    """As csv-record-max in UTF-16 ("Unicode text"): 128 MiB of file for the 64 MiB record."""
    return csv_big_record(path, MAX_RECORD_SIZE - 1024, utf16=True)


@case("csv-data-records-max", "accepted", ".csv")
def _(path):
    """Sales whose records are each 64 MiB - 1 KiB: a note of that length after the sale's
    cells, 4 of them."""
    header = ",".join(REQUIRED + ["备注"]) + "\r\n"
    sale = (",".join(SALE) + ",10,100,").encode()
    note = varied_text(MAX_RECORD_SIZE - 1024 - len(sale))
    with open(path, "wb") as out:
        out.write(b"\xef\xbb\xbf" + header.encode())
        for _ in range(4):
            out.write(sale + note + b"\r\n")
    return [], "4 sales of 64 MiB - 1 KiB"


def csv_fields(path, fields):
    header = ",".join(REQUIRED) + "\r\n"
    sale = ",".join(SALE) + ",10,100"
    extra = "," + ",".join(["x" * 900] * (fields - len(REQUIRED)))
    with open(path, "wb") as out:
        out.write(b"\xef\xbb\xbf" + header.encode())
        out.write((sale + extra + "\r\n").encode())
    return [], f"a sale of {fields:,} fields of 900 bytes"


@case("csv-fields-max", "accepted", ".csv")
def _(path):
    """A sale with 65,536 fields (the most a record may have), 59 MB."""
    return csv_fields(path, MAX_FIELDS)


@case("csv-fields-over", "refused", ".csv")
def _(path):
    """One field more."""
    return csv_fields(path, MAX_FIELDS + 1)


def zip_directory(path, entries, directory_bytes):
    """A small ledger followed by empty stored entries, so that the package has `entries`
    entries and `directory_bytes` bytes of names in its central directory."""
    fixed = ["[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
             "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml"]
    write_workbook(path, {"sheet1.xml": ledger_sheet(50)},
                   entries_after=directory_fillers(entries, directory_bytes, fixed))
    return [], f"{entries:,} entries, {directory_bytes:,} bytes of names"


@case("zip-directory-max", "accepted")
def _(path):
    """A package of 65,534 entries with 4 MiB of names in its directory: the most entries and
    the most bytes of names together."""
    return zip_directory(path, MAX_ENTRIES, MAX_DIRECTORY_BYTES)


@case("zip-entries-max", "accepted")
def _(path):
    """A package of 65,534 entries, the most, with 2 MiB of names."""
    return zip_directory(path, MAX_ENTRIES, 2 * MIB)


@case("zip-entries-over", "refused")
def _(path):
    """65,535 entries with 2 MiB of names: one more than the most (the directory's count is
    0xFFFF, written without ZIP64 as zipfile and others write it)."""
    return zip_directory(path, MAX_ENTRIES + 1, 2 * MIB)


@case("zip-directory-over", "refused")
def _(path):
    """60,000 entries with 4 MiB + 1 byte of names."""
    return zip_directory(path, 60_000, MAX_DIRECTORY_BYTES + 1)


@case("parts-max", "accepted")
def _(path):
    """The parts held in memory whole each just under 4 MiB: the workbook part (with some 55,000
    sheet-scoped names, each of which the totals sheet moves on), its relationships and the
    content types (padded with parts that are not there)."""
    sheets = [("台账", "sheet1.xml")] + [(f"表{i}", "sheet2.xml") for i in range(2, 11)]
    write_workbook(path, {"sheet1.xml": ledger_sheet(50), "sheet2.xml": sheet_start() + SHEET_END},
                   sheets=sheets, workbook_extra=defined_names(1500, len(sheets)), padded=True)
    with zipfile.ZipFile(path) as book:
        sizes = ", ".join(f"{name} {book.getinfo(name).file_size / MIB:.3f} MiB" for name in
                          ("xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                           "[Content_Types].xml"))
    return [], sizes


@case("inflate-past-256mib", "accepted")
def _(path):
    """A sheet part of 1 GB packed about 150:1 (past 256 MiB, under 200:1: no zip bomb by the
    package's rule): 5,000 sales with a note of 200 KB each."""
    note = varied_text(200_000).decode()
    rows = 5001

    def sheet():
        yield sheet_start(f"A1:G{rows}") + header_row(1)
        for r in range(2, rows + 1):
            yield sale_row(r, inline(f"G{r}", note))
        yield SHEET_END
    write_workbook(path, {"sheet1.xml": sheet()}, level=9)
    with zipfile.ZipFile(path) as book:
        info = book.getinfo("xl/worksheets/sheet1.xml")
    return [], (f"{info.file_size / 1e6:,.0f} MB inflated, "
                f"{info.file_size / info.compress_size:.0f}:1")


@case("inflate-bomb", "refused")
def _(path):
    """A sheet part of 300 MB that packs more than 200:1 after the rows: a zip bomb."""
    def tail():
        for _ in range(300):
            yield " " * 1_000_000
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, tail())}, level=9)
    with zipfile.ZipFile(path) as book:
        info = book.getinfo("xl/worksheets/sheet1.xml")
    return [], (f"{info.file_size / 1e6:,.0f} MB inflated, "
                f"{info.file_size / info.compress_size:.0f}:1")


@case("bench-workbook", "accepted", goal_mib=BENCH_PEAK_MIB)
def _(path):
    """The ledger benchmark's 200,000-row workbook in Excel's layout (its goal: under 64 MiB)."""
    return [], "ledger_bench.cached_workbook, 200,000 rows"


# What no single bound covers: the parts of a sheet and of the other parts that a reader
# streams past.

@case("extension-after-rows", "accepted")
def _(path):
    """A sheet whose rows are followed by one <extLst><ext> of 250 MB (x14 conditional
    formats, which the ledger does not read), packed small: under 256 MiB, so no ratio
    applies."""
    rule = ('<x14:conditionalFormatting xmlns:xm="http://schemas.microsoft.com/office/excel/'
            '2006/main"><x14:cfRule type="dataBar" id="{00000000-0000-0000-0000-000000000000}">'
            '<x14:dataBar minLength="0" maxLength="100"><x14:cfvo type="autoMin"/>'
            '<x14:cfvo type="autoMax"/></x14:dataBar></x14:cfRule><xm:sqref>A2:A9</xm:sqref>'
            "</x14:conditionalFormatting>")
    count = 250_000_000 // len(rule)

    def tail():
        yield ('<extLst><ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}" '
               f'xmlns:x14="{X14}"><x14:conditionalFormattings>')
        for _ in range(count // 1000):
            yield rule * 1000
        yield "</x14:conditionalFormattings></ext></extLst>"
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, tail())}, level=9)
    return [], f"{count // 1000 * 1000:,} x14 rules in one <ext> ({count * len(rule) / 1e6:,.0f} MB)"


def calc_chain_cell(path, size):
    """A ledger whose 个提 column holds formulas (so the run replaces them and edits the
    calculation chain), with a chain whose first <c> is `size` bytes, most of them text."""
    rows = 50

    def sheet():
        yield sheet_start(f"A1:G{rows}") + header_row(1, ["个提"])
        for r in range(2, rows + 1):
            yield sale_row(r, f'<c r="G{r}"><f>E{r}*F{r}</f><v>1000</v></c>')
        yield SHEET_END

    def chain():
        start, end = '<c r="G2" i="1">', "</c>"
        yield DECLARATION + f'<calcChain xmlns="{MAIN}">' + start
        text = varied_text(MIB)
        whole, rest = divmod(size - len(start) - len(end), MIB)
        for _ in range(whole):
            yield text
        yield text[:rest]
        yield end + "".join(f'<c r="G{r}"/>' for r in range(3, rows + 1)) + "</calcChain>"
    write_workbook(path, {"sheet1.xml": sheet()}, calc_chain=chain(), level=9)


@case("calc-chain-cell-max", "accepted")
def _(path):
    """A ledger whose formulas the run replaces, with a calculation chain whose first <c> is
    8 MiB - 1 KiB, mostly text: under the 8 MiB one piece of markup may take."""
    calc_chain_cell(path, MAX_MARKUP_BYTES - 1024)
    return [], "a <c> of 8 MiB - 1 KiB in calcChain.xml"


@case("calc-chain-cell", "refused")
def _(path):
    """The same with a first <c> of 600 MiB of text, packed about 150:1 (no zip bomb by the
    package's rule): a cell of the chain that runs past 8 MiB is refused, not held."""
    calc_chain_cell(path, 600 * MIB)
    return [], "a <c> of 600 MiB of text in calcChain.xml"


# What the parser keeps of the elements it reads: the names expat keeps until the part ends
# (within its 40 MiB) and the namespace declarations in scope (1 MiB).

def declared_prefix(i):
    return f"a{i:x}"


def declarations(count):
    """`count` namespace declarations (xmlns:a1f=""), each with a prefix of its own."""
    return [f' xmlns:{declared_prefix(i)}=""' for i in range(count)]


def declared_bytes(prefix, uri):
    """What the parser counts of a declaration in scope: its prefix, its URI and a Binding."""
    return len(prefix.encode()) + len(uri.encode()) + NAMESPACE_BINDING


def nested_declarations(count):
    """Eight nested elements after the rows, `count` declarations spread over their start
    tags, all in scope at the innermost."""
    pieces = declarations(count)
    share = -(-count // 8)

    def tail():
        for level in range(8):
            yield f"<e{level}" + "".join(pieces[level * share:(level + 1) * share]) + ">"
        for level in reversed(range(8)):
            yield f"</e{level}>"
    return tail()


def declarations_that_fit():
    """How many declarations the parser keeps in scope within its 1 MiB, besides the two on
    the worksheet (sheet_start's)."""
    count = 0
    used = declared_bytes("", MAIN) + declared_bytes("r", RELATIONSHIPS)
    while used + declared_bytes(declared_prefix(count), "") <= MAX_NAMESPACE_BYTES:
        used += declared_bytes(declared_prefix(count), "")
        count += 1
    return count


@case("namespace-declarations-max", "accepted")
def _(path):
    """Eight nested elements after the rows whose start tags declare as many namespaces as the
    parser keeps in scope within its 1 MiB with the worksheet's two (each counted with its
    prefix, its URI and 64 bytes)."""
    count = declarations_that_fit()
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, nested_declarations(count))})
    return [], f"{count:,} xmlns declarations in 8 nested tags, all in scope"


@case("namespace-declarations-over", "refused")
def _(path):
    """The same with one declaration more."""
    count = declarations_that_fit() + 1
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, nested_declarations(count))})
    return [], f"{count:,} xmlns declarations in 8 nested tags, all in scope"


@case("namespace-declarations", "refused")
def _(path):
    """Eight nested elements after the rows, each start tag 8 MiB - 1 KiB of namespace
    declarations (xmlns:aaa=""), each tag under the markup bound and the depth nine: some
    520,000 declarations in the first tag alone, whose attributes take expat past its 40 MiB
    before the declarations in scope reach their 1 MiB."""
    size = MAX_MARKUP_BYTES - 1024
    def tag(level):
        opening = f"<e{level}"
        pieces, used = [opening], len(opening) + 1
        for i in range(size):
            piece = f' xmlns:a{i:x}=""'
            if used + len(piece) > size:
                break
            pieces.append(piece)
            used += len(piece)
        pieces.append(" " * (size - used) + ">")
        return "".join(pieces)

    def tail():
        for level in range(8):
            yield tag(level)
        for level in reversed(range(8)):
            yield f"</e{level}>"
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, tail())}, level=9)
    return [], "8 nested tags of 8 MiB - 1 KiB of xmlns declarations (about 520,000 each)"


def distinct_names(path, count):
    def tail():
        batch = []
        for i in range(count):
            batch.append(f"<q{i:x}/>")
            if len(batch) == 100_000:
                yield "".join(batch)
                batch = []
        yield "".join(batch)
    write_workbook(path, {"sheet1.xml": ledger_sheet(50, tail())}, level=9)
    return [], f"{count:,} distinct element names"


@case("distinct-names-max", "accepted")
def _(path):
    """250,000 empty elements after the rows, each with a name of its own (<q1a2b/>), whose
    names expat keeps within its 40 MiB with room to spare: with Debian 12's expat as its
    security updates have it (2.5.0-1+deb12u5) the bound falls between 340,000 and 370,000 such
    names, about where its table of them doubles."""
    return distinct_names(path, 250_000)


@case("distinct-names", "refused")
def _(path):
    """20 million empty elements after the rows, each with a name of its own: 200 MB of sheet
    XML, refused when expat's table of the names passes its 40 MiB."""
    return distinct_names(path, 20_000_000)


# The worst combinations: bounds that each hold alone, reached together.

@case("combo-strings-groups-row", "accepted")
def _(path):
    """Shared strings at their bound (the group names, 1 MiB texts and empty strings up to
    48 MiB), the totals at theirs (1,048,574 groups of 16 bytes), a row of 8 MiB - 1 KiB above
    the header and a start tag of 8 MiB - 1 KiB after the rows."""
    return (grouped_workbook(path, MAX_GROUPS, shared_names=True, big_row=True, big_tag=True),
            f"{MAX_GROUPS:,} shared group names + table at 48 MiB + 8 MiB row + 8 MiB tag")


@case("combo-everything", "accepted")
def _(path):
    """combo-strings-groups-row in a package whose other bounds are reached too: the workbook
    part, its relationships and the content types each just under 4 MiB (as parts-max), and
    65,533 entries with 4 MiB of names in the zip directory, so that the output with its new
    totals sheet has the most a package may have (65,534)."""
    fixed = ["[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
             "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedStrings.xml",
             "xl/worksheets/sheet1.xml"]
    arguments = grouped_workbook(
        path, MAX_GROUPS, shared_names=True, big_row=True, big_tag=True,
        workbook_extra=defined_names(1000, 1), padded=True,
        entries_after=directory_fillers(MAX_ENTRIES - 1, MAX_DIRECTORY_BYTES, fixed))
    return arguments, ("combo-strings-groups-row + parts of 4 MiB + 65,533 entries with 4 MiB "
                       "of names")


@case("combo-csv-record-groups", "accepted", ".csv")
def _(path):
    """A CSV ledger with a record of 64 MiB - 1 KiB above the header and 1,048,574 groups of
    16-byte names."""
    above = varied_text(MAX_RECORD_SIZE - 1024) + b"\r\n"
    return grouped_csv(path, MAX_GROUPS, above=above), "64 MiB record + 1,048,574 groups"


@case("combo-csv-record-groups-utf16", "accepted", ".csv")
def _(path):
    """The same in UTF-16."""
    above = varied_text(MAX_RECORD_SIZE - 1024) + b"\r\n"
    return (grouped_csv(path, MAX_GROUPS, utf16=True, above=above),
            "UTF-16: 64 MiB record + 1,048,574 groups")


# ---------------------------------------------------------------------------------------------
# Making and running.
# ---------------------------------------------------------------------------------------------

def maker_code():
    """The code every maker shares: this file up to the making and running, less the makers
    themselves (each is added to its own case's version)."""
    with open(__file__, encoding="utf-8") as source:
        code = source.read()
    code = code[:code.index("# Making and running.")]
    for entry in CASES:
        code = code.replace(inspect.getsource(entry["make"]), "")
    return code


def cached_input(entry, folder):
    """The case's input, made once per version of its maker; its arguments and shape."""
    if entry["name"] == "bench-workbook":
        path = ledger_bench.cached_workbook(folder, 200_000)
        return path, [], entry["make"](path)[1]
    version = hashlib.sha256((maker_code() + inspect.getsource(entry["make"])).encode())
    version = version.hexdigest()[:12]
    hostile = os.path.join(folder, "hostile")
    path = os.path.join(hostile, f"{entry['name']}-{version}{entry['ext']}")
    notes = path + ".args"
    if not (os.path.exists(path) and os.path.exists(notes)):
        os.makedirs(hostile, exist_ok=True)
        for stale in os.listdir(hostile):
            if stale.startswith(entry["name"] + "-") and not stale.startswith(
                    os.path.basename(path)):
                if stale[len(entry["name"]) + 1:].split(".")[0].isalnum():
                    os.remove(os.path.join(hostile, stale))
        print(f"making {path} ...", flush=True)
        start = time.perf_counter()
        arguments, shape = entry["make"](path + ".part")
        os.replace(path + ".part", path)
        with open(notes, "w", encoding="utf-8") as out:
            out.write("\t".join(arguments) + "\n" + shape + "\n")
        print(f"  made in {time.perf_counter() - start:.1f} s", flush=True)
    with open(notes, encoding="utf-8") as lines:
        arguments, shape = lines.read().split("\n")[:2]
    return path, [a for a in arguments.split("\t") if a], shape


def child_peak_kib(pid):
    """The peak resident memory of the program that GNU time (process `pid`) runs, read while
    it still runs: for a run that is stopped at the timeout, which GNU time cannot report."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as children:
            for child in children.read().split():
                with open(f"/proc/{child}/status") as status:
                    for line in status:
                        if line.startswith("VmHWM:"):
                            return int(line.split()[1])
    except OSError:
        pass
    return None


def run(program, arguments, path, folder, timeout, address_space):
    """One run: exit code, what it said, wall seconds, peak KiB (GNU time's %M)."""
    output = os.path.join(folder, "out" + os.path.splitext(path)[1])
    report = os.path.join(folder, "time.txt")

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

    command = ["/usr/bin/time", "-o", report, "-f", "%e %M", program, *arguments, path,
               "-o", output]
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               preexec_fn=limit, start_new_session=True)
    timed_out, peak = False, None
    try:
        _, said = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
        peak = child_peak_kib(process.pid)
        os.killpg(process.pid, signal.SIGKILL)
        _, said = process.communicate()
    seconds = time.perf_counter() - start
    if not timed_out:
        with open(report) as lines:
            fields = lines.read().split()
        peak = int(fields[-1])
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    return {"code": None if timed_out else process.returncode, "timed out": timed_out,
            "said": said.decode(errors="replace"), "seconds": seconds, "peak": peak}


def first_line(result):
    """What the program said: its refusal, or the summary line of the rows it read."""
    lines = [line.strip() for line in result["said"].splitlines() if line.strip()]
    if result["timed out"]:
        return "(stopped at the timeout)"
    if result["code"] in (0, 1):
        for line in lines:
            if line.startswith("读取"):
                return line
    return lines[0] if lines else ""


def verdicts(entry, result, address_space):
    """What is wrong with a run, if anything."""
    found = []
    peak_mib = (result["peak"] or 0) / 1024
    if result["timed out"]:
        found.append("TIMEOUT")
    elif result["code"] not in (0, 1, 2):
        found.append(f"CRASHED ({result['code']})")
    if peak_mib > entry["goal"]:
        found.append(f"OVER {entry['goal']} MiB")
    if "内存不足" in result["said"]:
        found.append(f"out of memory at the {address_space >> 20} MiB address-space limit")
    accepted = result["code"] in (0, 1)
    if entry["expect"] == "accepted" and result["code"] == 2:
        found.append("REFUSED WRONGLY")
    if entry["expect"] == "refused" and accepted:
        found.append("ACCEPTED PAST ITS BOUND")
    if result["seconds"] > SLOW_SECONDS:
        found.append(f"SLOW (> {SLOW_SECONDS} s)")
    return found


def main():
    if not os.path.exists("/usr/bin/time"):
        sys.exit("needs GNU time for the peak memory: apt-get install time")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?",
                        default=os.path.join(HERE, "..", "..", "build", "native", "ledger",
                                             "quorvane-ledger"))
    parser.add_argument("--only", action="append", metavar="NAME",
                        help="run only this case (a shell pattern; may be given again)")
    parser.add_argument("--cache", default=os.path.join(HERE, "..", "..", "build", "bench-cache"))
    parser.add_argument("--list", action="store_true", help="list the cases and what they are")
    parser.add_argument("--timeout", type=float, default=300, help="seconds a run may take")
    parser.add_argument("--address-space-mib", type=int, default=4096,
                        help="the address space a run may take (RLIMIT_AS)")
    parser.add_argument("--make-only", action="store_true", help="make the inputs, run nothing")
    args = parser.parse_args()

    chosen = [entry for entry in CASES
              if not args.only or any(fnmatch.fnmatchcase(entry["name"], p) for p in args.only)]
    if args.list:
        for entry in CASES:
            print(f"{entry['name']:32} {entry['expect']:9} {entry['what']}")
        return
    if not chosen:
        sys.exit(f"no case matches {args.only}; --list shows them")
    program = os.path.abspath(args.program)
    if not args.make_only and not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}: cmake --build --preset native "
                 "--target quorvane-ledger")
    cache = os.path.abspath(args.cache)
    address_space = args.address_space_mib << 20
    rows = []
    with tempfile.TemporaryDirectory(prefix="hostile-bench-") as folder:
        for entry in chosen:
            path, arguments, shape = cached_input(entry, cache)
            size = os.path.getsize(path)
            if args.make_only:
                print(f"{entry['name']}: {size / 1e6:,.1f} MB, {shape}")
                continue
            result = run(program, arguments, path, folder, args.timeout, address_space)
            found = verdicts(entry, result, address_space)
            peak = result["peak"]
            row = {"name": entry["name"], "expect": entry["expect"], "size": size,
                   "code": result["code"], "seconds": result["seconds"],
                   "peak": peak / 1024 if peak is not None else None,
                   "goal": entry["goal"], "message": first_line(result), "found": found,
                   "shape": shape}
            rows.append(row)
            print(f"{entry['name']}: {shape}; {size / 1e6:,.1f} MB on disk; exit "
                  f"{row['code']}, {row['seconds']:.2f} s, peak "
                  f"{row['peak'] if row['peak'] is None else round(row['peak'], 1)} MiB"
                  f"{'; ' + ', '.join(found) if found else ''}\n  {row['message']}", flush=True)
    if rows:
        print_table(rows)


def print_table(rows):
    print()
    print(f"{'case':31} {'expect':8} {'input MB':>9} {'exit':>4} {'seconds':>8} "
          f"{'peak MiB':>9} {'<=ceiling':>9}  message")
    for row in rows:
        peak = "?" if row["peak"] is None else f"{row['peak']:,.1f}"
        within = "?" if row["peak"] is None else ("yes" if row["peak"] <= row["goal"] else "NO")
        if row["goal"] != CEILING_MIB:
            within += f" ({row['goal']})"
        message = row["message"]
        if len(message) > 60:
            message = message[:59] + "…"
        print(f"{row['name']:31} {row['expect']:8} {row['size'] / 1e6:9,.1f} "
              f"{'-' if row['code'] is None else row['code']:>4} {row['seconds']:8.2f} "
              f"{peak:>9} {within:>9}  {message}")
    problems = [row for row in rows if row["found"]]
    print()
    if not problems:
        print(f"Every case stayed within its ceiling, in under {SLOW_SECONDS} s, accepted or "
              "refused as its bounds say.")
    for row in problems:
        print(f"{row['name']} ({row['shape']}): {', '.join(row['found'])}")


if __name__ == "__main__":
    main()
