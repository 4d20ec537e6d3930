#!/usr/bin/env node
// Writes the test ledger (ledger.json beside this script) as a workbook with one of the
// JavaScript writers, as their documentation shows it done:
//
//     node write_ledger.js exceljs|sheetjs OUTPUT.xlsx
//
// - exceljs: a Workbook with rows added, the title merged, fonts and a date format set;
// - sheetjs: SheetJS's `xlsx`, a sheet made from an array of arrays and written by writeFile.
//
// The modules come from the build tree (npm ci there, from package-lock.json): run it with
// NODE_PATH naming that node_modules folder.
'use strict';

const fs = require('fs');
const path = require('path');

function loadLedger() {
  return JSON.parse(fs.readFileSync(path.join(__dirname, 'ledger.json'), 'utf8'));
}

function columnLetters(number) {
  let letters = '';
  while (number > 0) {
    const rest = (number - 1) % 26;
    letters = String.fromCharCode(65 + rest) + letters;
    number = Math.floor((number - 1) / 26);
  }
  return letters;
}

// [spreadsheet row, cells] for each sale: a date as [year, month, day], a formula as its text
// with the row filled in and without its "=" ("H3*I3"), an empty cell as null.
function sales(ledger) {
  return ledger.rows.map((cells, offset) => {
    const row = ledger.first_row + offset;
    const values = cells.map((value) => {
      if (typeof value === 'string' && value.startsWith('=')) {
        return {formula: value.slice(1).replaceAll('{row}', String(row))};
      }
      if (typeof value === 'string' && /^\d{4}-\d\d-\d\d$/.test(value)) {
        return {date: value.split('-').map(Number)};
      }
      return value;
    });
    return [row, values];
  });
}

function titleRange(ledger) {
  return `A1:${columnLetters(ledger.header.length)}1`;
}

async function writeExceljs(ledger, output) {
  const ExcelJS = require('exceljs');
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet(ledger.sheet);
  sheet.addRow([ledger.title]);
  sheet.mergeCells(titleRange(ledger));
  sheet.getCell('A1').font = {bold: true, size: 14};
  sheet.getCell('A1').alignment = {horizontal: 'center'};
  sheet.addRow(ledger.header).font = {bold: true};
  for (const [, values] of sales(ledger)) {
    // exceljs takes dates as UTC.
    sheet.addRow(values.map((value) => {
      if (value && value.date) {
        const [year, month, day] = value.date;
        return new Date(Date.UTC(year, month - 1, day));
      }
      return value;
    }));
  }
  sheet.getColumn(1).numFmt = 'yyyy-mm-dd';
  await book.xlsx.writeFile(output);
}

function writeSheetjs(ledger, output) {
  const XLSX = require('xlsx');
  const rows = [[ledger.title], ledger.header];
  for (const [, values] of sales(ledger)) {
    rows.push(values.map((value) => {
      if (value && value.formula) {
        return {t: 'n', f: value.formula};
      }
      if (value && value.date) {
        // SheetJS takes dates in local time.
        const [year, month, day] = value.date;
        return new Date(year, month - 1, day);
      }
      return value;
    }));
  }
  const sheet = XLSX.utils.aoa_to_sheet(rows, {dateNF: 'yyyy-mm-dd'});
  sheet['!merges'] = [XLSX.utils.decode_range(titleRange(ledger))];
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, ledger.sheet);
  XLSX.writeFile(book, output);
}

async function main() {
  const writers = {exceljs: writeExceljs, sheetjs: writeSheetjs};
  const [writer, output] = process.argv.slice(2);
  if (!writers[writer] || !output) {
    console.error('usage: node write_ledger.js exceljs|sheetjs OUTPUT.xlsx');
    process.exit(2);
  }
  const target = path.resolve(output);
  fs.mkdirSync(path.dirname(target), {recursive: true});
  fs.rmSync(target, {force: true});
  await writers[writer](loadLedger(), target);
  console.log(`${writer} wrote ${target}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
