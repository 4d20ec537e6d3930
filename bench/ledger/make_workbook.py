#!/usr/bin/python3
"""Writes a month-end sales ledger workbook of many rows in the layout Excel writes, for the
ledger benchmark: shared strings, a styles part and a theme, every cell of the bordered table
with its style, numbers without a type, a row element with `spans` and `x14ac:dyDescent`, the
amount column as one shared formula filled down with its saved results, a title line above the
header and frozen panes below it.

    bench/ledger/make_workbook.py OUTPUT.xlsx [--rows 200000]

200,000 rows make about 99 MB of sheet XML, 9.6 MB packed. The sheet is written straight into
the package with Python's zipfile (XlsxWriter would take minutes); the theme part is the one
XlsxWriter writes, which is Excel's default theme.
"""
import argparse
import io
import random
import zipfile

import xlsxwriter

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_RELATIONSHIPS = "http://schemas.openxmlformats.org/package/2006/relationships"
MARKUP_COMPATIBILITY = "http://schemas.openxmlformats.org/markup-compatibility/2006"
X14AC = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"

TITLE = "2026年11月 短信销售台账（财务部）"
HEADER = ["日期", "销售员", "客户", "平台类型", "短信类型", "销售类型", "客户类型", "单价", "数量",
          "团提", "金额", "备注"]
PEOPLE = ["周晓岚", "林子墨", "郑雨桐", "何嘉树", "宋知远", "顾念安", "沈若溪", "陆清和"]
CUSTOMERS = ["青禾超市", "远帆物流", "北辰银行", "南溪医院", "西岭电力", "东湖证券", "云栖商贸"]
NOTES = ["季度续约", "客户说：“下月加量”", "分两批，月底结清", "首单"]
LEVELS = ["S1", "S2", "S3", "S4", "S5", "S6", "S7", "S1-S3", "S4-S7"]
FIRST_DAY = 46327  # 2026-11-01 as Excel counts days

# Styles (indexes into cellXfs below).
TITLE_STYLE, HEADER_STYLE, TEXT, DATE, PRICE, QUANTITY, AMOUNT, NUMBER = range(1, 9)

STYLES = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="{MAIN}" xmlns:mc="{MARKUP_COMPATIBILITY}" mc:Ignorable="x14ac" \
xmlns:x14ac="{X14AC}"><numFmts count="3"><numFmt numFmtId="176" formatCode="yyyy\\-mm\\-dd"/>\
<numFmt numFmtId="177" formatCode="&quot;￥&quot;#,##0.000"/>\
<numFmt numFmtId="178" formatCode="&quot;￥&quot;#,##0.00"/></numFmts>\
<fonts count="3" x14ac:knownFonts="1"><font><sz val="11"/><color theme="1"/><name val="等线"/>\
<family val="2"/><charset val="134"/><scheme val="minor"/></font><font><b/><sz val="11"/>\
<color theme="1"/><name val="等线"/><family val="3"/><charset val="134"/><scheme val="minor"/>\
</font><font><b/><sz val="14"/><color theme="1"/><name val="等线"/><family val="3"/>\
<charset val="134"/><scheme val="minor"/></font></fonts><fills count="3"><fill>\
<patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill>\
<patternFill patternType="solid"><fgColor rgb="FFDDEBF7"/><bgColor indexed="64"/></patternFill>\
</fill></fills><borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>\
<border><left style="thin"><color indexed="64"/></left><right style="thin"><color indexed="64"/>\
</right><top style="thin"><color indexed="64"/></top><bottom style="thin"><color indexed="64"/>\
</bottom><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" \
fillId="0" borderId="0"><alignment vertical="center"/></xf></cellStyleXfs><cellXfs count="9">\
<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"><alignment vertical="center"/></xf>\
<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1">\
<alignment horizontal="center" vertical="center"/></xf><xf numFmtId="0" fontId="1" fillId="2" \
borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1">\
<alignment horizontal="center" vertical="center"/></xf><xf numFmtId="0" fontId="0" fillId="0" \
borderId="1" xfId="0" applyBorder="1"><alignment vertical="center"/></xf><xf numFmtId="176" \
fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1">\
<alignment vertical="center"/></xf><xf numFmtId="177" fontId="0" fillId="0" borderId="1" \
xfId="0" applyNumberFormat="1" applyBorder="1"><alignment vertical="center"/></xf>\
<xf numFmtId="3" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" \
applyBorder="1"><alignment vertical="center"/></xf><xf numFmtId="178" fontId="0" fillId="0" \
borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"><alignment vertical="center"/></xf>\
<xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1">\
<alignment vertical="center"/></xf></cellXfs><cellStyles count="1"><cellStyle name="常规" \
xfId="0" builtinId="0"/></cellStyles><dxfs count="0"/><tableStyles count="0" \
defaultTableStyle="TableStyleMedium2" defaultPivotStyle="PivotStyleLight16"/></styleSheet>"""


class SharedStrings:
    def __init__(self):
        self.index = {}
        self.count = 0  # cells that refer to a string

    def __call__(self, text):
        return self.index.setdefault(text, len(self.index))

    def xml(self):
        items = "".join(f"<si><t>{text}</t></si>" for text in self.index)
        return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="{MAIN}" '
                f'count="{self.count}" uniqueCount="{len(self.index)}">{items}</sst>')


def number(value):
    """A number's text as Excel writes it: 150000, 0.045, 3500.0000000000005."""
    return str(int(value)) if float(value).is_integer() else repr(value)


def row_templates(strings, count, seed):
    """`count` distinct data rows as XML with "{r}" for the row number and "{f}" for the
    amount's formula (the first row of the fill-down holds the shared formula), each with the
    number of its cells that refer to a shared string."""
    rng = random.Random(seed)
    templates = []
    for _ in range(count):
        level = rng.choice(LEVELS)
        senior = level in ("S4", "S5", "S6", "S7", "S4-S7")
        platform = rng.choice(["正规", "四大"])
        price = (rng.randint(2, 9) + rng.randint(0, 99) / 100 if rng.random() < 0.3
                 else rng.randint(30, 99) / 1000)
        quantity = (rng.randint(1, 999999) if rng.random() < 0.05 else
                    rng.choice([100, 500, 1000, 2000, 5000, 10000, 20000, 150000, 300000]))
        cells = [f'<c r="A{{r}}" s="{DATE}"><v>{FIRST_DAY + rng.randint(0, 29)}</v></c>']
        texts = [("B", rng.choice(PEOPLE)), ("C", rng.choice(CUSTOMERS)), ("D", platform),
                 ("E", rng.choice(["商超", "行业"]) if platform == "正规" else None),
                 ("F", level), ("G", rng.choice(["新客户", "老客户"]))]
        for column, text in texts:
            if text is not None:
                cells.append(f'<c r="{column}{{r}}" s="{TEXT}" t="s"><v>{strings(text)}</v></c>')
        cells.append(f'<c r="H{{r}}" s="{PRICE}"><v>{number(price)}</v></c>')
        cells.append(f'<c r="I{{r}}" s="{QUANTITY}"><v>{quantity}</v></c>')
        team = f"<v>{rng.randint(0, 500)}</v>" if senior else ""
        cells.append(f'<c r="J{{r}}" s="{NUMBER}"{"/" if not team else ""}>'
                     + (f"{team}</c>" if team else ""))
        cells.append(f'<c r="K{{r}}" s="{AMOUNT}">{{f}}<v>{number(price * quantity)}</v></c>')
        note = rng.choice(NOTES) if rng.random() < 0.3 else None
        cells.append(f'<c r="L{{r}}" s="{TEXT}" t="s"><v>{strings(note)}</v></c>' if note
                     else f'<c r="L{{r}}" s="{TEXT}"/>')
        templates.append(("".join(cells), sum('t="s"' in cell for cell in cells)))
    return templates


def sheet_xml(rows, strings, seed):
    last = rows + 2
    head = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="{MAIN}" '
            f'xmlns:r="{RELATIONSHIPS}" xmlns:mc="{MARKUP_COMPATIBILITY}" mc:Ignorable="x14ac" '
            f'xmlns:x14ac="{X14AC}"><dimension ref="A1:L{last}"/><sheetViews>'
            '<sheetView tabSelected="1" workbookViewId="0"><pane ySplit="2" topLeftCell="A3" '
            'activePane="bottomLeft" state="frozen"/><selection pane="bottomLeft" activeCell="A3" '
            'sqref="A3"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight="14.25" '
            'x14ac:dyDescent="0.2"/><cols><col min="1" max="1" width="11.625" customWidth="1"/>'
            '<col min="2" max="7" width="9.625" customWidth="1"/><col min="8" max="11" '
            'width="12.625" customWidth="1"/><col min="12" max="12" width="18.625" '
            'customWidth="1"/></cols><sheetData>')
    yield head
    title = strings(TITLE)
    strings.count += 1 + len(HEADER)
    yield (f'<row r="1" spans="1:12" ht="24" customHeight="1" x14ac:dyDescent="0.2">'
           f'<c r="A1" s="{TITLE_STYLE}" t="s"><v>{title}</v></c>'
           + "".join(f'<c r="{chr(ord("A") + i)}1" s="{TITLE_STYLE}"/>' for i in range(1, 12))
           + "</row>")
    yield ('<row r="2" spans="1:12" x14ac:dyDescent="0.2">'
           + "".join(f'<c r="{chr(ord("A") + i)}2" s="{HEADER_STYLE}" t="s"><v>{strings(name)}'
                     '</v></c>' for i, name in enumerate(HEADER)) + "</row>")
    templates = row_templates(strings, 10000, seed)
    shared = '<f t="shared" ref="K3:K{last}" si="0">H3*I3</f>'.format(last=last)
    filled = '<f t="shared" si="0"/>'
    batch = []
    for i in range(rows):
        r = i + 3
        template, references = templates[i % len(templates)]
        strings.count += references
        batch.append(f'<row r="{r}" spans="1:12" x14ac:dyDescent="0.2">'
                     + template.format(r=r, f=shared if i == 0 else filled) + "</row>")
        if len(batch) == 5000:
            yield "".join(batch)
            batch = []
    yield "".join(batch)
    yield ('</sheetData><mergeCells count="1"><mergeCell ref="A1:L1"/></mergeCells>'
           '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" '
           'footer="0.3"/><pageSetup paperSize="9" orientation="portrait"/></worksheet>')


def excel_theme():
    """Excel's default theme, as XlsxWriter writes it."""
    buffer = io.BytesIO()
    book = xlsxwriter.Workbook(buffer, {"in_memory": True})
    book.add_worksheet()
    book.close()
    return zipfile.ZipFile(buffer).read("xl/theme/theme1.xml")


def write_workbook(path, rows=200_000, seed=936):
    strings = SharedStrings()
    # Level 9 packs the sheet about as tightly as Excel does.
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as book:
        def part(name, text):
            book.writestr(zipfile.ZipInfo(name, (2026, 12, 1, 9, 30, 0)),
                          text if isinstance(text, bytes) else text.encode(),
                          zipfile.ZIP_DEFLATED, 9)

        part("[Content_Types].xml",
             '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="http://'
             'schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" '
             'ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default '
             'Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main'
             '+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.'
             'openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/'
             'theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+'
             'xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.'
             'openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/'
             'sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'spreadsheetml.sharedStrings+xml"/><Override PartName="/docProps/core.xml" '
             'ContentType="application/vnd.openxmlformats-package.core-properties+xml"/><Override '
             'PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-'
             'officedocument.extended-properties+xml"/></Types>')
        part("_rels/.rels",
             f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships '
             f'xmlns="{PACKAGE_RELATIONSHIPS}"><Relationship Id="rId3" Type="http://schemas.'
             'openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="'
             'docProps/app.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/'
             'package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>'
             f'<Relationship Id="rId1" Type="{RELATIONSHIPS}/officeDocument" '
             'Target="xl/workbook.xml"/></Relationships>')
        part("xl/workbook.xml",
             f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="{MAIN}" '
             f'xmlns:r="{RELATIONSHIPS}"><workbookPr defaultThemeVersion="166925"/><bookViews>'
             '<workbookView xWindow="-120" yWindow="-120" windowWidth="29040" windowHeight="15840"'
             '/></bookViews><sheets><sheet name="十一月" sheetId="1" r:id="rId1"/></sheets>'
             '<calcPr calcId="191029"/></workbook>')
        part("xl/_rels/workbook.xml.rels",
             f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships '
             f'xmlns="{PACKAGE_RELATIONSHIPS}"><Relationship Id="rId3" Type="{RELATIONSHIPS}/'
             f'styles" Target="styles.xml"/><Relationship Id="rId2" Type="{RELATIONSHIPS}/theme" '
             f'Target="theme/theme1.xml"/><Relationship Id="rId1" Type="{RELATIONSHIPS}/worksheet" '
             f'Target="worksheets/sheet1.xml"/><Relationship Id="rId4" Type="{RELATIONSHIPS}/'
             'sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        info = zipfile.ZipInfo("xl/worksheets/sheet1.xml", (2026, 12, 1, 9, 30, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info._compresslevel = 9  # ZipInfo has no public level before Python 3.13
        with book.open(info, "w", force_zip64=False) as sheet:
            for piece in sheet_xml(rows, strings, seed):
                sheet.write(piece.encode())
        part("xl/theme/theme1.xml", excel_theme())
        part("xl/styles.xml", STYLES)
        part("xl/sharedStrings.xml", strings.xml())
        part("docProps/core.xml",
             '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<cp:coreProperties '
             'xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
             'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
             ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:creator>财务部</dc:creator>'
             '<dcterms:created xsi:type="dcterms:W3CDTF">2026-12-01T01:30:00Z</dcterms:created>'
             '</cp:coreProperties>')
        part("docProps/app.xml",
             '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Properties xmlns="http://'
             'schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>'
             'Microsoft Excel</Application></Properties>')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--rows", type=int, default=200_000)
    args = parser.parse_args()
    write_workbook(args.output, args.rows)


if __name__ == "__main__":
    main()
