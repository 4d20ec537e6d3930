#!/usr/bin/python3
"""make_workbook.py OUT.xlsx ROWS: a ledger workbook in Excel's layout (shared strings, styles,
a dimension, every row and cell with its reference), written by xlsxwriter (Debian's
python3-xlsxwriter), for timing the workbook format on a month of any size."""
import random
import sys

import xlsxwriter

out, rows = sys.argv[1], int(sys.argv[2])
random.seed(1)
book = xlsxwriter.Workbook(out)
sheet = book.add_worksheet("十一月")
money = book.add_format({"num_format": "0.00"})
header = ["日期", "销售员", "客户", "平台类型", "短信类型", "销售类型", "客户类型",
          "单价", "数量", "团提", "备注"]
sheet.write_row(0, 0, header)
people = ["林子墨", "周晓岚", "郑雨桐", "宋知远", "陈一诺", "王思远", "李沐阳", "赵清和"]
customers = [f"客户{n:04d}" for n in range(2000)]
for row in range(1, rows + 1):
    level = random.choice(["S1", "S2", "S3", "S4", "S5", "S6", "S7"])
    sheet.write_string(row, 0, f"2026-11-{row % 30 + 1:02d}")
    sheet.write_string(row, 1, random.choice(people))
    sheet.write_string(row, 2, random.choice(customers))
    sheet.write_string(row, 3, random.choice(["正规", "四大"]))
    sheet.write_string(row, 4, random.choice(["商超", "行业"]))
    sheet.write_string(row, 5, level)
    sheet.write_string(row, 6, random.choice(["新客户", "老客户"]))
    sheet.write_number(row, 7, random.choice([0.035, 0.04, 0.045, 10, 12.5]), money)
    sheet.write_number(row, 8, random.randint(1, 100000))
    if level >= "S4":
        sheet.write_number(row, 9, random.randint(10, 500))
    sheet.write_string(row, 10, random.choice(["", "季度续约", "加急"]) or " ")
book.close()
