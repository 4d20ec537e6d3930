#!/usr/bin/python3
"""The obvious program a clerk's IT colleague would write for the same job, the ledger
benchmark's peer: openpyxl reads the workbook (read-only), the rule is worked out in double
arithmetic, and every row is written to a new workbook (write-only) with 个提 and 提示 added.

    bench/ledger/peer_openpyxl.py INPUT.xlsx OUTPUT.xlsx
"""
import sys

import openpyxl

REQUIRED = ("平台类型", "短信类型", "销售类型", "客户类型", "单价", "数量")
FIRST_LEVELS = ("S1", "S2", "S3", "S1-S3")
SECOND_LEVELS = ("S4", "S5", "S6", "S7", "S4-S7")


def number(value):
    if value is None or value == "":
        return 0.0
    return float(value)


def commission(platform, message_type, level, customer, price, quantity, team):
    """(个提, 提示) for one row."""
    if platform == "正规":
        if message_type == "商超":
            base = 0.028
        elif message_type == "行业":
            base = 0.025
        else:
            return None, "短信类型选择错误"
    elif platform != "四大":
        return None, "平台类型选择错误"
    if level in FIRST_LEVELS:
        senior = False
    elif level in SECOND_LEVELS:
        senior = True
    else:
        return None, "销售类型选择错误"
    if platform == "四大":
        base = 0.04 if senior else 0.045
    if customer == "新客户":
        rate = 0.3
    elif customer == "老客户":
        rate = 0.2
    else:
        return None, "客户类型选择错误"
    try:
        result = (number(price) - base) * number(quantity) * rate
        if senior:
            result += number(team) * 0.3
    except ValueError as error:
        return None, str(error)
    return result, None


def main():
    source, target = sys.argv[1], sys.argv[2]
    book = openpyxl.load_workbook(source, read_only=True, data_only=True)
    sheet = book.active
    out = openpyxl.Workbook(write_only=True)
    out_sheet = out.create_sheet(sheet.title)
    columns = None
    for number_, row in enumerate(sheet.iter_rows(values_only=True), start=1):
        row = list(row)
        if columns is None:
            names = [str(value).strip() if value is not None else "" for value in row]
            if all(name in names for name in REQUIRED):
                columns = {name: names.index(name) for name in REQUIRED}
                columns["团提"] = names.index("团提") if "团提" in names else None
                out_sheet.append(row + ["个提", "提示"])
            else:
                out_sheet.append(row)
                if number_ >= 20:
                    sys.exit("no header in the first 20 rows")
            continue
        if all(value is None for value in row):
            out_sheet.append(row)
            continue
        team = row[columns["团提"]] if columns["团提"] is not None else None
        result, message = commission(*(row[columns[name]] for name in REQUIRED), team)
        out_sheet.append(row + [result, message])
    out.save(target)


if __name__ == "__main__":
    main()
