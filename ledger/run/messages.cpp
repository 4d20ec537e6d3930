/*
 * Turns the run's failures, cell problems, progress and final summary into the Chinese text the
 * console shows. Wording is the central switch: it maps each Failure to one message built from the
 * FailureData fields that case needs. Small helpers quote names, round byte counts down to MiB,
 * group digits and append advice to save the file again. RefusalLine and WarningLine wrap a
 * Wording with what was written before the failure, or with a warning prefix, while ProgressText,
 * SummaryText and UsageText compose the other output. Each case reads its own mix of text, file,
 * part, sheet, row, count, limit and names, so a caller must fill exactly the fields its Failure
 * uses.
 */
#include "ledger/run/messages.h"

#include <cstdio>
#include <string_view>

namespace quorvane::ledger {
namespace {

// The same six columns IsRequired accepts, joined with the enumeration comma for the messages that
// say no header was found.
constexpr std::string_view kRequiredColumns = "平台类型、短信类型、销售类型、客户类型、单价、数量";

// Shifts by 20 bits, so the size rounds down: 1,572,864 bytes (1.5 MiB) reads "1 MiB", and
// anything under 1 MiB reads "0 MiB".
std::string MiB(std::uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// Wraps the text in curly quotes as it stands. A quote inside the text is left unchanged.
std::string Quoted(std::string_view text) {
  return "“" + std::string(text) + "”";
}

// A text from the file as the console shows it: at most `limit` characters, then "…", and
// control characters (a terminal would act on them) as "?".
std::string Shortened(std::string_view utf8, std::size_t limit) {
  // Counts characters by UTF-8 lead bytes: a byte whose top two bits are 10 continues the previous
  // character and is not counted. With limit 3, "abcd" keeps "abc" and returns "abc…" on reaching
  // "d". Bytes below 0x20 and 0x7F become "?", while multi-byte characters pass through whole.
  std::string shown;
  std::size_t characters = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80 && ++characters > limit) {
      return shown + "…";
    }
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return shown;
}

// What the kind of file is called, and what to do with one that is not as its program writes
// it.
std::string_view Noun(FileKind kind) {
  // kAny, and any value outside the enumerators, falls through to the generic noun after the
  // switch.
  switch (kind) {
    case FileKind::kWorkbook:
      return "工作簿";
    case FileKind::kCsv:
      return "CSV 文件";
    case FileKind::kAny:
      break;
  }
  return "文件";
}

// Workbooks get advice to save as .xlsx. Anything else gets advice to save the file again in its
// own format.
std::string_view SaveAgain(FileKind kind) {
  return kind == FileKind::kWorkbook ? "请用电子表格程序打开它，另存为 .xlsx 后再试"
                                     : "请用电子表格程序打开它，重新保存后再试";
}

// Why the system would not read or write a file: the reasons a clerk meets most in Chinese,
// with the system's own words after them.
std::string Reason(const FailureData& data) {
  std::string_view chinese;
  // kOther, and any value outside the enumerators, leaves chinese empty, so only the system's text
  // is returned.
  switch (data.reason) {
    case SystemReason::kNoSpace:
      chinese = "磁盘空间不足";
      break;
    case SystemReason::kQuota:
      chinese = "磁盘配额已用完";
      break;
    case SystemReason::kDenied:
      chinese = "没有权限";
      break;
    case SystemReason::kReadOnlyDisk:
      chinese = "磁盘是只读的";
      break;
    case SystemReason::kReadOnlyFile:
      chinese = "文件是只读的";
      break;
    case SystemReason::kMissingFile:
      chinese = "文件不存在";
      break;
    case SystemReason::kMissingFolder:
      chinese = "文件夹不存在";
      break;
    case SystemReason::kIsAFolder:
      chinese = "这是一个文件夹";
      break;
    case SystemReason::kFileTooLarge:
      chinese = "文件超出了允许的大小";
      break;
    case SystemReason::kInUse:
      chinese = "文件正被另一个程序使用";
      break;
    case SystemReason::kOther:
      break;
  }
  // When the system gave no words but a nonzero code, the code stands in for them: empty text with
  // code 5 gives "错误 5". With both empty, system stays empty.
  const std::string system = data.system.empty() && data.systemCode != 0
                                 ? "错误 " + std::to_string(data.systemCode)
                                 : data.system;
  if (chinese.empty()) {
    return system;
  }
  // With both present the result is "chinese（system）"; with only the Chinese reason, that reason
  // alone.
  return system.empty() ? std::string(chinese) : std::string(chinese) + "（" + system + "）";
}

std::string List(const std::vector<std::string>& names, std::uint64_t total) {
  // An empty list reads "（无）" whatever total says.
  if (names.empty()) {
    return "（无）";
  }
  std::string list;
  for (const std::string& name : names) {
    list += (list.empty() ? "“" : "、“") + name + "”";
  }
  // total counts every name while names may hold only the first few. For names A and B with total
  // 5 this appends "等 5 个"; when total is no more than the list size, nothing is appended.
  if (total > names.size()) {
    list += "等 " + std::to_string(total) + " 个";
  }
  return list;
}

// Unlike List, it adds no quotes and no count, and it returns an empty string for no names.
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : "、") + name;
  }
  return joined;
}

// "第 5 行", or for a row written without its number, the row after the one before.
std::string RowName(const FailureData& data) {
  // A count of 1 marks a row named relative to the one before: row 5 with count 1 gives "第 5
  // 行之后的一行", and any other count gives "第 5 行".
  return data.count == 1 ? "第 " + std::to_string(data.row) + " 行之后的一行"
                         : "第 " + std::to_string(data.row) + " 行";
}

// A part of a package that is not as a spreadsheet program writes it.
std::string NotAsWritten(const FailureData& data, std::string_view what) {
  // The noun and the closing advice both follow data.format, and data.part is quoted between them.
  return std::string(Noun(data.format)) + "里的" + Quoted(data.part) + std::string(what) +
         "，不像电子表格程序保存的文件。" + std::string(SaveAgain(data.format));
}

// The detail goes in parentheses between the damage notice and the advice to save again.
std::string Damaged(const FailureData& data, std::string_view what) {
  return std::string(Noun(data.format)) + "已损坏（" + std::string(what) + "）。" +
         std::string(SaveAgain(data.format));
}

// A ledger sheet that is not as a spreadsheet program writes it.
std::string SheetNotAsWritten(const FailureData& data, std::string_view what) {
  // Always advises saving as .xlsx, since only workbooks have sheets.
  return "工作表" + Quoted(data.sheet) + std::string(what) + "，不像电子表格程序保存的文件。" +
         std::string(SaveAgain(FileKind::kWorkbook));
}

constexpr std::string_view kNewColumns = "要写入个提、提示、明细的新列";

}  // namespace

// Puts a comma before each digit whose count of remaining digits is a multiple of three: 1234567
// has 7 digits, so commas go before the 2nd and 5th digits, giving "1,234,567". Numbers under 1000
// get none.
std::string WithThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      grouped += ',';
    }
    grouped += digits[i];
  }
  return grouped;
}

// Each case reads only the FailureData fields its message names. row, count and limit mean
// different things from case to case: byte limits, field counts, ratios or column numbers.
std::string Wording(Failure kind, const FailureData& d) {
  switch (kind) {
    // The command line.
    case Failure::kUnknownOption:
      return "不认识的选项" + Quoted(d.text);
    case Failure::kOptionWithoutValue:
      return "选项 " + d.text + " 后面缺少值";
    case Failure::kUnknownEncoding:
      return "不认识的编码" + Quoted(d.text) + "：请用 gbk 或 utf-8";
    case Failure::kSecondInput:
      return "只能给一个输入文件，多出了" + Quoted(d.text);
    case Failure::kNoInput:
      return "没有给出输入文件";
    case Failure::kArgumentsUnreadable:
      return "无法读取命令行（" + d.text + "）";

    // The files.
    case Failure::kInputUnopenable:
      return "无法打开输入文件" + Quoted(d.file) + "：" + Reason(d);
    case Failure::kInputUnreadable:
      return "读取" + Quoted(d.file) + "时出错：" + Reason(d);
    case Failure::kOutputUnwritable:
      return "无法写出" + Quoted(d.file) + "：" + Reason(d);
    case Failure::kOutputHeldOpen:
      return "无法写出" + Quoted(d.file) +
             "：文件正被另一个程序打开（可能是电子表格程序），请先关闭它再试";
    case Failure::kTemporaryUnwritable:
      return "无法写出" + Quoted(d.file) + "：无法在临时文件夹" + Quoted(d.text) + "中建立文件：" +
             Reason(d);
    case Failure::kOutputIsTheInput:
      return d.file.empty() ? std::string("标准输出就是输入文件本身")
                            : "输出文件不能是输入文件本身：" + Quoted(d.file);
    case Failure::kTotalsIsTheInput:
      return "汇总文件不能是输入文件本身：" + Quoted(d.file);
    case Failure::kTotalsIsTheOutput:
      return "汇总文件不能和输出文件是同一个文件：" + Quoted(d.file);
    case Failure::kWarningFolderNotFlushed:
      return Quoted(d.file) + "已写出，但它所在文件夹的更改未能确认写到磁盘上：" + Reason(d);

    // Text.
    case Failure::kUtf16OddLength:
      return "这个 UTF-16 文本文件的字节数是奇数：文件不完整或已损坏";

    // Any table.
    case Failure::kLegacyWorkbook:
      return "这是旧版的工作簿（.xls、.et），或设置了打开密码的工作簿：请在表格软件里另存为 .xlsx "
             "工作簿（有打开密码的，先取消密码）再试";
    case Failure::kOpenDocument:
      return "这是 OpenDocument 电子表格（.ods），不是 .xlsx 工作簿。请在电子表格程序里把它另存为 "
             ".xlsx 后再试";
    case Failure::kWorkbookFromStream:
      return "工作簿不能从标准输入读取：请给出工作簿的文件名";
    case Failure::kWorkbookToStream:
      return "工作簿不能写到标准输出：请用 -o 给出输出的文件名";
    case Failure::kTotalsFileForWorkbook:
      return "工作簿的汇总写在它自己的“汇总”工作表里，不另写文件：--totals 只用于 CSV 台账，"
             "请去掉 --totals 再试";
    // The sheet prefix appears only for workbooks that name a sheet. names holds what the closest
    // row lacked. A CSV also shows its first line, cut to 60 characters, and the encodings that
    // were tried.
    case Failure::kNoHeader: {
      std::string text = (d.sheet.empty() ? std::string() : "工作表" + Quoted(d.sheet) + "的") +
                         "前 " + std::to_string(d.limit) + " 行里没有表头：表头须有" +
                         std::string(kRequiredColumns) + "这些列";
      if (!d.names.empty()) {
        text += "（最接近的一行缺少" + Joined(d.names) + "）";
      }
      if (d.format == FileKind::kCsv) {
        text += "。第一行是" + Quoted(Shortened(d.text, 60)) +
                "。试过的分隔符：逗号、制表符、分号；编码：" + Joined(d.tried);
      }
      return text;
    }

    // CSV.
    case Failure::kUnclosedQuote:
      // Here limit is a byte count shown in MiB. For kTooManyFields the same field holds a number
      // of fields.
      return "第 " + std::to_string(d.row) +
             " 行的一个字段以引号开始，但没有结束引号（到文件结束，或 " + MiB(d.limit) + " 之内）";
    case Failure::kRecordTooLong:
      return "第 " + std::to_string(d.row) + " 行长于 " + MiB(d.limit) + "：这不是台账的一行";
    case Failure::kTooManyFields:
      return "第 " + std::to_string(d.row) + " 行有 " + std::to_string(d.limit) +
             " 个以上的字段：这不是台账的一行";

    // Packages.
    case Failure::kPackageCutShort:
      return "文件不是完整的 zip 包（" + std::string(Noun(d.format)) +
             " .xlsx 就是 zip 包），可能已损坏或没有存完。" + std::string(SaveAgain(d.format));
    case Failure::kDirectoryUnreadable:
      return Damaged(d, "zip 目录无法读取");
    case Failure::kEntriesOverlap:
      return Damaged(d, "目录里的条目超出了文件");
    case Failure::kDuplicateEntries:
      return Damaged(d, "有两个同名的条目");
    case Failure::kEntryUnreadable:
      return Damaged(d, Quoted(d.part) + "无法解压");
    case Failure::kEntryMethodUnknown:
      return Damaged(d, Quoted(d.part) + "的压缩方式不是 .xlsx 所用的");
    case Failure::kEntryCrcMismatch:
      return Damaged(d, Quoted(d.part) + "的内容与它的校验和（CRC）不符");
    case Failure::kPartMissing:
      return Damaged(d, "缺少" + Quoted(d.part));
    case Failure::kEntryEncrypted:
      return std::string(Noun(d.format)) + "里的" + Quoted(d.part) +
             "被加密了（zip 加密），无法读取。" + std::string(SaveAgain(d.format));
    // count is the unpacked size in bytes, and limit is the ratio of unpacked to packed size.
    case Failure::kZipBomb:
      return std::string(Noun(d.format)) + "里的" + Quoted(d.part) + "解压后有 " + MiB(d.count) +
             "，是压缩时的 " + std::to_string(d.limit) +
             " 倍：这不像电子表格保存的文件（zip 炸弹），未处理";
    case Failure::kTooManyEntries:
      return std::string(Noun(d.format)) + "的 zip 包有 " + std::to_string(d.count) +
             " 个条目，超过了能处理的 " + std::to_string(d.limit) +
             " 个：这不像电子表格程序保存的文件。" + std::string(SaveAgain(d.format));
    // In this case count holds the entry limit rather than the number of entries found, and limit
    // holds the directory's byte limit.
    case Failure::kDirectoryTooLarge:
      return std::string(Noun(d.format)) + "的 zip 目录超过了能处理的 " + std::to_string(d.count) +
             " 个条目或 " + MiB(d.limit) + "：这不像电子表格程序保存的文件。" +
             std::string(SaveAgain(d.format));
    case Failure::kPartTooLarge:
      return std::string(Noun(d.format)) + "里的" + Quoted(d.part) + "有 " + MiB(d.count) +
             "，超过了能处理的 " + MiB(d.limit);
    case Failure::kNotWellFormed:
      return std::string(Noun(d.format)) + "里的" + Quoted(d.part) + "不是格式正确的 XML（第 " +
             std::to_string(d.row) + " 行：" + d.text + "）。" + std::string(SaveAgain(d.format));
    case Failure::kDocumentType:
      return std::string(Noun(d.format)) + "里的" + Quoted(d.part) +
             "含有文档类型声明（DOCTYPE）。电子表格程序不会写它，为安全起见不读取这个文件";
    case Failure::kNotUtf8:
      return std::string(Noun(d.format)) + "里的" + Quoted(d.part) + "的编码是 " + d.text +
             "，不是 UTF-8。" + std::string(SaveAgain(d.format));
    case Failure::kNestedTooDeep:
      return NotAsWritten(d, "的元素嵌套超过了 " + std::to_string(d.limit) + " 层");
    case Failure::kMarkupTooLong:
      return NotAsWritten(d, "有一段超过 " + MiB(d.limit) + " 的标记（一个标签、注释或元素）");
    case Failure::kPartTooComplex:
      return NotAsWritten(d, "读下来要用超过 " + MiB(d.limit) +
                                 " 的内存（元素、属性或命名空间的名称太多，或一个标签太长）");
    case Failure::kNotAPackageOfItsKind:
      return "这个 zip 包不是 Excel 工作簿（里面没有工作簿的内容）。请选 .xlsx 或 .xlsm "
             "文件，或在电子"
             "表格程序里另存为 .xlsx";

    // Workbooks.
    case Failure::kSheetNotFound:
      return "工作簿里没有名为" + Quoted(d.sheet) + "的工作表。工作簿里的工作表：" +
             List(d.names, d.count);
    case Failure::kNotAWorksheet:
      return Quoted(d.sheet) + "不是一个工作表（可能是图表），没有可读的单元格";
    case Failure::kSheetPartMissing:
      return "工作簿里缺少工作表" + Quoted(d.sheet) + "的内容（" + Quoted(d.part) +
             "不在 zip 包里），文件可能已损坏。" + std::string(SaveAgain(FileKind::kWorkbook));
    // When a sheet's part was missing, the kSheetPartMissing message from this same switch is
    // appended after a full stop.
    case Failure::kNoSheetWithAHeader: {
      std::string text = "工作簿里没有一个工作表在前 " + std::to_string(d.limit) + " 行里有表头（" +
                         std::string(kRequiredColumns) + "）。工作簿里的工作表：" +
                         List(d.names, d.count) + "。可以用 --sheet 指定工作表";
      if (!d.part.empty()) {
        text += "。" + Wording(Failure::kSheetPartMissing, d);
      }
      return text;
    }
    case Failure::kTooManySheetsToExamine:
      return "工作簿里的工作表太多或太大：查看了 " + std::to_string(d.count) +
             " 个工作表的前几行仍没有找到表头。请用 --sheet 指定台账所在的工作表";
    case Failure::kSheetPointsAtAListingPart:
      return Damaged(d, "工作表" + Quoted(d.sheet) + "指向" + Quoted(d.part));
    case Failure::kRowBadNumber:
      return SheetNotAsWritten(d, "有一行的行号" + Quoted(d.text) + "无效");
    case Failure::kRowTooLong:
      return SheetNotAsWritten(d, "的" + RowName(d) + "超过了 " + MiB(d.limit));
    case Failure::kRowPastTheLast:
      // Row numbers can reach the sheet's last row, so both are grouped with commas to stay
      // readable.
      return SheetNotAsWritten(d, "的第 " + WithThousands(d.row) + " 行超出了工作表的 " +
                                      WithThousands(d.limit) + " 行");
    case Failure::kRowOutOfOrder:
      return SheetNotAsWritten(
          d, "的第 " + std::to_string(d.row) + " 行不在第 " + std::to_string(d.limit) + " 行之后");
    case Failure::kCellInAnotherRow:
      return SheetNotAsWritten(d, "的" + RowName(d) + "里有单元格" + Quoted(d.cell) +
                                      "，它属于第 " + std::to_string(d.limit) + " 行");
    case Failure::kCellBadReference:
      return SheetNotAsWritten(d,
                               "的" + RowName(d) + "有一个单元格的位置" + Quoted(d.cell) + "无效");
    case Failure::kCellsOutOfOrder:
      return SheetNotAsWritten(
          d, "的" + RowName(d) + "的单元格" + Quoted(d.cell) + "不在前一个单元格之后");
    case Failure::kCellPastTheLastColumn:
      return SheetNotAsWritten(d, "的" + RowName(d) + "的单元格超出了最后一列");
    case Failure::kCellUnknownType:
      return SheetNotAsWritten(
          d, "的" + RowName(d) + "有一个单元格的类型" + Quoted(d.text) + "不是工作表的类型");
    case Failure::kCellTwoValues:
      return SheetNotAsWritten(d, "的" + RowName(d) + "有一个单元格有两个值（<v>）");
    case Failure::kCellMissingSharedString:
      return SheetNotAsWritten(d, "的" + RowName(d) + "有一个单元格指向不存在的共享文字");
    case Failure::kSharedStringsTooLarge:
      return "工作簿里的" + Quoted(d.part) + "的文字（共享文字表）超过了 " + MiB(d.limit) +
             " 的内存，无法处理。这不像一个月的台账：请只把台账留在工作簿里再试";
    case Failure::kTextTooLong:
      return NotAsWritten(d, "有一个超过 " + MiB(d.limit) + " 的文字");
    case Failure::kNoRoomForColumns:
      // limit is the last column already used, and count is how many new columns would not fit.
      return "工作表" + Quoted(d.sheet) + "已经用到了第 " + std::to_string(d.limit) +
             " 列（最后一列是 XFD，第 16384 列），右边没有地方再写 " + std::to_string(d.count) +
             " 列（个提、提示、明细）。请删去右边不用的列，或在表头里留出这几列后再试";
    case Failure::kCellInNewColumn:
      return "工作表" + Quoted(d.sheet) + "的 " + d.cell + " 有内容，而它在" +
             std::string(kNewColumns) + "里（从 " + d.text +
             " 起），写入会盖掉它。请把这一列的内容移开，或在表头里加上个提、提示、明细三列，然后再"
             "试";
    case Failure::kMergeInNewColumn:
      return "工作表" + Quoted(d.sheet) + "的合并单元格 " + d.cell + " 跨进了" +
             std::string(kNewColumns) + "（从 " + d.text +
             " 起）。请先取消这个合并，或把它移到左边，然后再试";
    case Failure::kFormulaReachesAnotherColumn:
      return "工作表" + Quoted(d.sheet) + "的 " + d.cell + " 的公式（共享公式或数组公式，范围 " +
             d.text + "）也用于 " + d.part + "，而那一列不是个提、提示、明细列：" + d.cell +
             " 写入结果后，那些单元格的公式就不成立了。请在电子表格程序里把 " + d.text +
             " 的公式改为数值（复制后选择性粘贴为数值），然后再试";
    case Failure::kFormulaReachesKeptRow:
      return "工作表" + Quoted(d.sheet) + "的 " + d.cell + " 的公式（共享公式或数组公式）延伸到 " +
             d.text + "，而第 " + std::to_string(d.row) + " 行不算个提（合计行或空行）：" + d.cell +
             " 写入结果后，" + d.text + " 的公式就不成立了。请在电子表格程序里把 " + d.cell +
             " 到 " + d.text + " 的公式改为数值（复制后选择性粘贴为数值），然后再试";

    // The run.
    case Failure::kDuplicateColumn:
      // count and limit carry the column numbers of the first and second cell with the repeated
      // name.
      return "表头里" + Quoted(d.text) + "有两列（第 " + std::to_string(d.count) + " 列和第 " +
             std::to_string(d.limit) + " 列），不知道该用哪一列：请删去或改名其中一列";
    case Failure::kGroupColumnMissing:
      return "表头里没有" + Quoted(d.text) + "这一列（--group-by 指定的）";
    case Failure::kTooManyGroups:
      return "按" + Quoted(d.text) + "汇总的组超过了 " + WithThousands(d.limit) +
             " 个，汇总表放不下：这一列不像可以汇总的列。请用 --group-by 选别的列";
    case Failure::kGroupNamesTooLarge:
      return "按" + Quoted(d.text) + "汇总时，各组的名称合计超过了 " + MiB(d.limit) +
             "：这一列不像可以汇总的列。请用 --group-by 选别的列";
    case Failure::kTooManyWideSums:
      return "按" + Quoted(d.text) + "汇总时，位数极多的个提合计超过了 " + std::to_string(d.limit) +
             " 组，无法处理";

    // Anything else.
    case Failure::kOutOfMemory:
      return "内存不足";
    case Failure::kUnexpected:
      // An unexpected failure shows the text it came with, and a fixed phrase when there is none.
      return d.text.empty() ? std::string("未知的错误") : d.text;
  }
  // Reached only for a value outside the enumerators, since every listed case returns.
  return "未知的错误";
}

std::string_view CellProblemWords(CellProblem problem) {
  // kNone shares the wording of kNotRecognised. The fallback after the switch covers values
  // outside the enumerators.
  switch (problem) {
    case CellProblem::kNone:
    case CellProblem::kNotRecognised:
      return "无法识别：";
    case CellProblem::kEmpty:
      return "是空的";
    case CellProblem::kOutOfRange:
      return "超出范围：";
    case CellProblem::kErrorValue:
      return "是错误值：";
    case CellProblem::kLogicalValue:
      return "是逻辑值：";
    case CellProblem::kNoSavedResult:
      return "的公式没有可用的计算结果（在电子表格程序中按 Ctrl+Shift+F9 全部重新计算后保存）";
  }
  return "无法识别：";
}

bool IsUsageFailure(Failure kind) noexcept {
  // Relies on the enumerator order: every Failure declared up to kNoInput is treated as a usage
  // failure. The order of the enum therefore decides which messages get the --help hint.
  return kind <= Failure::kNoInput;
}

std::string RefusalLine(Failure kind, const FailureData& data,
                        const WrittenBeforeFailure& written) {
  // A usage failure happens before any file is touched, so it gets the --help hint and no
  // statement of what was written.
  if (IsUsageFailure(kind)) {
    return Wording(kind, data) + "。用 --help 查看用法。\n";
  }
  std::string outcome = "没有写出任何文件：";
  // An incomplete output outranks the list of written files. Output that was cut short is reported
  // as such even when some files were completed.
  if (written.incomplete) {
    outcome = "输出不完整：";
  } else if (!written.files.empty()) {
    outcome = "已写出";
    // Lists each fully written file, quoted, before the failure's own wording.
    for (std::size_t i = 0; i < written.files.size(); ++i) {
      outcome += (i == 0 ? "" : "、") + Quoted(written.files[i]);
    }
    outcome += "，其余没有写出：";
  }
  return outcome + Wording(kind, data) + "\n";
}

std::string WarningLine(const LedgerError& warning) {
  return "警告：" + Wording(warning) + "\n";
}

std::string ProgressText(std::optional<std::uint64_t> percent, std::uint64_t rows,
                         std::optional<std::uint64_t> rowsPerSecond) {
  std::string line;
  if (percent) {
    line += "已读 " + std::to_string(*percent) + "%  ";
  }
  line += WithThousands(rows) + " 行";
  if (rowsPerSecond) {
    line += "  " + WithThousands(*rowsPerSecond) + " 行/秒";
  }
  return line;
}

std::string DescriptionText(const TableDescription& table) {
  // A workbook is described by its sheet alone. A CSV is described by its encoding and separator.
  if (table.format == FileKind::kWorkbook) {
    return "工作表" + Quoted(table.sheet);
  }
  const std::string encoding =
      table.encoding + (table.byteOrderMark && table.encoding == "UTF-8" ? "（带 BOM）" : "");
  const std::string_view separator = table.separator == '\t'  ? "制表符"
                                     : table.separator == ';' ? "分号"
                                                              : "逗号";
  return "CSV 文件，" + encoding + "，" + std::string(separator) + "分隔";
}

std::string SummaryText(const LedgerSummary& summary, double seconds,
                        const std::optional<std::string>& outputName, const std::string& totalsName,
                        bool totalsNamed) {
  std::string text =
      DescriptionText(summary.table) + "，表头在第 " + std::to_string(summary.headerRow) +
      " 行\n读取 " + WithThousands(summary.rowsRead) + " 行：算出 " +
      WithThousands(summary.computed) + " 行，带提示 " + WithThousands(summary.withMessage) + " 行";
  // Lists the first rows that carried a message. It adds "等" when more rows had messages than are
  // listed.
  if (!summary.firstMessageRows.empty()) {
    text += "（第 ";
    for (std::size_t i = 0; i < summary.firstMessageRows.size(); ++i) {
      text += (i == 0 ? "" : "、") + std::to_string(summary.firstMessageRows[i]);
    }
    text += summary.withMessage > summary.firstMessageRows.size() ? " 行等）" : " 行）";
  }
  if (summary.grouped) {
    text += "\n按" + Quoted(summary.groupColumn) + "汇总 " + WithThousands(summary.groups) +
            " 组，个提合计 " + summary.grandTotal;
    // Grouped totals that were not written get the hint to name a --totals file. A written totals
    // file is named only when totalsName is not empty.
    if (!summary.totalsWritten) {
      text += "（没有写出汇总：输出到标准输出或特殊文件时，请用 --totals 指定汇总文件）";
    } else if (!totalsName.empty()) {
      text += "\n汇总：" + totalsName;
    }
  }
  // When the group column was missing but --totals was given, the summary says why that file was
  // not written.
  if (!summary.grouped && totalsNamed) {
    text += "\n没有汇总：表头里没有" + Quoted(summary.groupColumn) +
            "这一列，无法分组（--totals 的文件没有写出）";
  }
  char elapsed[32];
  // snprintf with "%.2f" writes the elapsed seconds with two decimals, and the 32-byte buffer
  // bounds the write.
  std::snprintf(elapsed, sizeof elapsed, "%.2f", seconds);
  // Without an output name, the output is reported as standard output.
  text += "\n用时 " + std::string(elapsed) + " 秒\n输出：" + outputName.value_or("标准输出") + "\n";
  return text;
}

std::string PressAnyKeyText() {
  return "\n按任意键关闭";
}

std::string UsageText() {
  // A raw string literal, so its line breaks and indentation print exactly as written.
  return R"(用法：quorvane-ledger [选项] 台账.xlsx|台账.csv

读取销售台账（工作簿 .xlsx/.xlsm，或 CSV），按与 Quorvane 窗口完全相同的规则算出每一行的
个提，写成一个新文件：每一行、每个单元格原样保留，加上“个提”“提示”“明细”三列
（已有这几列时就地填写）。输入文件本身不会被改动。

表头须有这些列，顺序不限：平台类型、短信类型、销售类型、客户类型、单价、数量；
S4-S7 的行还要用到“团提”。其他列原样保留。表头可以在前 20 行的任何一行。
销售类型可以写 S1-S3、S4-S7，也可以写级别 S1 到 S7。
有“销售员”一列时，另外写出每位销售员的汇总：工作簿里是新的工作表“汇总”，
CSV 是旁边的“台账.个提.汇总.csv”。

选项：
  -o 文件               写到这个文件（默认：与输入同一文件夹，名为“台账.个提.xlsx”或“.csv”）
  --sheet 名称          工作簿里要算的工作表（默认：打开时显示的、或第一个有表头的工作表）
  --group-by 列名       按这一列汇总（默认：销售员）
  --totals 文件         CSV 的汇总写到这个文件（工作簿的汇总在它自己的“汇总”工作表里，
                        不能用这个选项）
  --no-working          不写“明细”列
  --encoding gbk|utf-8  指定 CSV 的编码（默认按表头判断）
  -q                    不显示进度
  --help                显示本说明
  --version             显示版本号

CSV 输入写作 - 时从标准输入读取，并（未给 -o 时）写到标准输出。工作簿只能读写文件。

例子：
  quorvane-ledger 十一月.xlsx
    写出 十一月.个提.xlsx
  quorvane-ledger 销售台账.csv -o 十一月结果.csv

退出码：0 每一行都已算出；1 已写出，但有的行带提示；2 没有写出任何文件
（写到标准输出或设备时，出错前已写出的行收不回来：2 表示输出不完整；台账已写出
而汇总没能写出时也是 2，消息里会说明写出了哪个文件）。
)";
}

}  // namespace quorvane::ledger
