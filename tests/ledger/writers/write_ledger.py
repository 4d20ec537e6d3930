#!/usr/bin/python3
"""Writes the test ledger (ledger.json beside this script) as a workbook, the way one real
program writes it.

    write_ledger.py WRITER OUTPUT.xlsx [--profile DIR]

WRITER is one of:
- openpyxl: openpyxl's own Workbook, cell by cell;
- pandas: a DataFrame's to_excel (pandas writes through openpyxl), with the title put above
  the table through the writer's sheet;
- xlsxwriter: XlsxWriter's Workbook;
- libreoffice: a flat OpenDocument spreadsheet (.fods) written here, converted to .xlsx by
  LibreOffice Calc headless with the profile DIR (conversions that share a profile must not run
  at once: ctest runs them under a lock);
- gnumeric: a Gnumeric XML file written here, converted by Gnumeric's ssconvert.

Every writer gets the same content: the title in A1 merged over the header's width, the header,
the sales with dates as dates, numbers as numbers, the empty cells left empty and each 金额 a
formula of its row. Run it with Debian's Python (/usr/bin/python3), which has the packages.
"""
import argparse
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT_SECONDS = 180
DATE_FORMAT = "yyyy-mm-dd"


def load_ledger():
    with open(os.path.join(HERE, "ledger.json"), encoding="utf-8") as source:
        return json.load(source)


def column_letters(number):
    letters = ""
    while number:
        number, rest = divmod(number - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def sales(ledger):
    """(spreadsheet row, cells) for each sale: a date as a datetime.date, a formula as its text
    with the row filled in ("=H3*I3"), an empty cell as None, the rest as in ledger.json."""
    for offset, cells in enumerate(ledger["rows"]):
        row = ledger["first_row"] + offset
        values = []
        for value in cells:
            if isinstance(value, str) and value.startswith("="):
                value = value.format(row=row)
            elif isinstance(value, str) and len(value) == 10 and value[4] == "-":
                value = datetime.date.fromisoformat(value)
            values.append(value)
        yield row, values


def title_range(ledger):
    return f"A1:{column_letters(len(ledger['header']))}1"


def write_openpyxl(ledger, output):
    import openpyxl
    from openpyxl.styles import Alignment, Font

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = ledger["sheet"]
    sheet["A1"] = ledger["title"]
    sheet["A1"].font = Font(bold=True, size=14)
    sheet["A1"].alignment = Alignment(horizontal="center")
    sheet.merge_cells(title_range(ledger))
    sheet.append(ledger["header"])
    for cell in sheet[2]:
        cell.font = Font(bold=True)
    for _, values in sales(ledger):
        sheet.append(values)
    for (cell,) in sheet.iter_rows(min_row=ledger["first_row"], min_col=1, max_col=1):
        cell.number_format = DATE_FORMAT
    book.save(output)


def write_pandas(ledger, output):
    import pandas
    from openpyxl.styles import Alignment, Font

    frame = pandas.DataFrame([values for _, values in sales(ledger)], columns=ledger["header"])
    date_column = ledger["header"][0]
    frame[date_column] = pandas.to_datetime(frame[date_column])
    with pandas.ExcelWriter(output, engine="openpyxl", date_format=DATE_FORMAT,
                            datetime_format=DATE_FORMAT) as writer:
        frame.to_excel(writer, sheet_name=ledger["sheet"], startrow=ledger["first_row"] - 2,
                       index=False)
        sheet = writer.sheets[ledger["sheet"]]
        sheet["A1"] = ledger["title"]
        sheet["A1"].font = Font(bold=True, size=14)
        sheet["A1"].alignment = Alignment(horizontal="center")
        sheet.merge_cells(title_range(ledger))


def write_xlsxwriter(ledger, output):
    import xlsxwriter

    book = xlsxwriter.Workbook(output)
    sheet = book.add_worksheet(ledger["sheet"])
    title = book.add_format({"bold": True, "font_size": 14, "align": "center"})
    bold = book.add_format({"bold": True})
    date = book.add_format({"num_format": DATE_FORMAT})
    sheet.merge_range(title_range(ledger), ledger["title"], title)
    sheet.write_row(1, 0, ledger["header"], bold)
    for row, values in sales(ledger):
        for column, value in enumerate(values):
            if isinstance(value, datetime.date):
                sheet.write_datetime(row - 1, column, value, date)
            else:
                sheet.write(row - 1, column, value)  # None writes nothing, "=..." a formula
    book.close()


def fods_cell(value, row):
    """One <table:table-cell> of a flat OpenDocument spreadsheet."""
    if value is None:
        return "<table:table-cell/>"
    if isinstance(value, datetime.date):
        return ('<table:table-cell table:style-name="date" office:value-type="date" '
                f'office:date-value="{value.isoformat()}"/>')
    if isinstance(value, str) and value.startswith("="):
        # OpenFormula: [.H3] is cell H3 of this sheet.
        formula = "of:=" + "*".join(f"[.{part}]" for part in value[1:].split("*"))
        return f'<table:table-cell table:formula={quoteattr(formula)} office:value-type="float"/>'
    if isinstance(value, (int, float)):
        return (f'<table:table-cell office:value-type="float" office:value="{value!r}">'
                f"<text:p>{value!r}</text:p></table:table-cell>")
    return (f'<table:table-cell office:value-type="string"><text:p>{escape(value)}</text:p>'
            "</table:table-cell>")


def write_fods(ledger, path):
    width = len(ledger["header"])
    rows = [f'<table:table-row><table:table-cell table:style-name="title" '
            f'table:number-columns-spanned="{width}" office:value-type="string">'
            f'<text:p>{escape(ledger["title"])}</text:p></table:table-cell>'
            f'<table:covered-table-cell table:number-columns-repeated="{width - 1}"/>'
            "</table:table-row>",
            "<table:table-row>" + "".join(
                f'<table:table-cell table:style-name="header" office:value-type="string">'
                f"<text:p>{escape(name)}</text:p></table:table-cell>"
                for name in ledger["header"]) + "</table:table-row>"]
    for row, values in sales(ledger):
        rows.append("<table:table-row>" + "".join(fods_cell(v, row) for v in values)
                    + "</table:table-row>")
    document = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="day">
 <number:year number:style="long"/><number:text>-</number:text>
 <number:month number:style="long"/><number:text>-</number:text>
 <number:day number:style="long"/>
</number:date-style>
<style:style style:name="date" style:family="table-cell" style:data-style-name="day"/>
<style:style style:name="title" style:family="table-cell">
 <style:paragraph-properties fo:text-align="center"/>
 <style:text-properties fo:font-weight="bold" fo:font-size="14pt"/>
</style:style>
<style:style style:name="header" style:family="table-cell">
 <style:text-properties fo:font-weight="bold"/>
</style:style>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name={quoteattr(ledger["sheet"])}>
<table:table-column table:number-columns-repeated="{width}"/>
{chr(10).join(rows)}
</table:table></office:spreadsheet></office:body></office:document>
"""
    with open(path, "w", encoding="utf-8") as out:
        out.write(document)


def write_libreoffice(ledger, output, profile):
    if not profile:
        sys.exit("write_ledger.py libreoffice needs --profile DIR")
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "ledger.fods")
        write_fods(ledger, source)
        outdir = os.path.join(folder, "out")
        run(["soffice", f"-env:UserInstallation=file://{os.path.abspath(profile)}", "--headless",
             "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", outdir, source])
        made = os.path.join(outdir, "ledger.xlsx")
        if not os.path.exists(made):
            sys.exit(f"soffice wrote no {made}")
        shutil.move(made, output)


def gnumeric_cell(row, column, value):
    """One <gnm:Cell> (rows and columns from 0): ValueType 40 a number, 60 a string; a cell
    without one holds an expression."""
    where = f'Row="{row - 1}" Col="{column}"'
    if value is None:
        return ""
    if isinstance(value, datetime.date):
        serial = (value - datetime.date(1899, 12, 30)).days
        return f'<gnm:Cell {where} ValueType="40" ValueFormat="{DATE_FORMAT}">{serial}</gnm:Cell>'
    if isinstance(value, str) and value.startswith("="):
        return f"<gnm:Cell {where}>{escape(value)}</gnm:Cell>"
    if isinstance(value, (int, float)):
        return f'<gnm:Cell {where} ValueType="40">{value!r}</gnm:Cell>'
    return f'<gnm:Cell {where} ValueType="60">{escape(value)}</gnm:Cell>'


def write_gnumeric_xml(ledger, path):
    cells = [gnumeric_cell(1, 0, ledger["title"])]
    cells += [gnumeric_cell(2, column, name) for column, name in enumerate(ledger["header"])]
    last_row = 2
    for row, values in sales(ledger):
        cells += [gnumeric_cell(row, column, value) for column, value in enumerate(values)]
        last_row = row
    document = f"""<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
<gnm:SheetNameIndex><gnm:SheetName>{escape(ledger["sheet"])}</gnm:SheetName></gnm:SheetNameIndex>
<gnm:Sheets><gnm:Sheet>
<gnm:Name>{escape(ledger["sheet"])}</gnm:Name>
<gnm:MaxCol>{len(ledger["header"]) - 1}</gnm:MaxCol><gnm:MaxRow>{last_row - 1}</gnm:MaxRow>
<gnm:Cells>
{chr(10).join(cell for cell in cells if cell)}
</gnm:Cells>
<gnm:MergedRegions><gnm:Merge>{title_range(ledger)}</gnm:Merge></gnm:MergedRegions>
</gnm:Sheet></gnm:Sheets>
</gnm:Workbook>
"""
    with open(path, "w", encoding="utf-8") as out:
        out.write(document)


def write_gnumeric(ledger, output):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "ledger.gnumeric")
        write_gnumeric_xml(ledger, source)
        made = os.path.join(folder, "ledger.xlsx")
        run(["ssconvert", source, made])
        shutil.move(made, output)


def run(command):
    """Runs a converter; its words are shown, a failure or a hang ends this script."""
    try:
        process = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 timeout=TIMEOUT_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        sys.exit(f"{command[0]} did not finish in {TIMEOUT_SECONDS} s")
    said = process.stdout.decode(errors="replace").strip()
    if said:
        print(said)
    if process.returncode != 0:
        sys.exit(f"{command[0]} failed (exit code {process.returncode})")


def main():
    writers = {"openpyxl": write_openpyxl, "pandas": write_pandas,
               "xlsxwriter": write_xlsxwriter, "gnumeric": write_gnumeric}
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("writer", choices=sorted(writers) + ["libreoffice"])
    parser.add_argument("output")
    parser.add_argument("--profile", help="the LibreOffice profile folder (made when missing)")
    args = parser.parse_args()
    ledger = load_ledger()
    output = os.path.abspath(args.output)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    if os.path.exists(output):
        os.remove(output)
    if args.writer == "libreoffice":
        write_libreoffice(ledger, output, args.profile)
    else:
        writers[args.writer](ledger, output)
    print(f"{args.writer} wrote {output}")


if __name__ == "__main__":
    main()
