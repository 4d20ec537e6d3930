#include "ledger/table/formats.h"

#include "ledger/files/peekable_source.h"
#include "ledger/formats/csv/csv_table.h"
#include "ledger/formats/xlsx/workbook_table.h"

namespace quorvane::ledger {
namespace {

// A zip package: a local file header, or the end record of an empty archive.
bool IsZipPackage(std::string_view start) noexcept {
  return start.starts_with("PK\x03\x04") || start.starts_with("PK\x05\x06");
}

// An OLE compound file: a legacy .xls or .et, or a workbook encrypted with a password to open.
bool IsCompoundFile(std::string_view start) noexcept {
  return start.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

}  // namespace

std::unique_ptr<Table> OpenTable(ByteSource& input, const TableOutputs& outputs,
                                 const TableOptions& options, const HeaderTest& header) {
  auto source = std::make_unique<PeekableSource>(input);
  const std::string_view start = source->Peek(8);
  if (IsCompoundFile(start)) {
    throw LedgerError(
        "这是旧版的工作簿（.xls、.et），或设置了打开密码的工作簿：请在表格软件里另存为 .xlsx "
        "工作簿（有打开密码的，先取消密码）再试");
  }
  if (IsZipPackage(start)) {
    // A zip package is read from its end and written with a look back.
    if (!input.Size()) {
      throw LedgerError("工作簿不能从标准输入读取：请给出工作簿的文件名");
    }
    if (outputs.standardOutput) {
      throw LedgerError("工作簿不能写到标准输出：请用 -o 给出输出的文件名");
    }
    if (outputs.totalsNamed) {
      throw LedgerError(
          "工作簿的汇总写在它自己的“汇总”工作表里，不另写文件：--totals 只用于 CSV 台账，"
          "请去掉 --totals 再试");
    }
    outputs.ledger.RequireRandomAccess();
    return OpenWorkbook(input, outputs.ledger, options.sheet, header);
  }
  return OpenCsvTable(std::move(source), outputs, options.encoding, header);
}

}  // namespace quorvane::ledger
