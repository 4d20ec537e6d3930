#include "ledger/ledger.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "calc/commission.h"
#include "ledger/row_form.h"

namespace quorvane::ledger {
namespace {

constexpr std::size_t kFlushSize = std::size_t{1} << 20;
constexpr std::uint64_t kProgressEvery = 4096;
constexpr std::size_t kMessageRowsShown = 10;
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
// A header that lacks columns is shown this far: a binary file's "header" may be megabytes.
constexpr std::size_t kColumnsListed = 20;
constexpr std::size_t kNameCharactersShown = 40;

// The columns the ledger reads, in the order their names are listed to the user.
enum Column : std::size_t {
  kPlatformType,
  kMessageType,
  kSalesLevel,
  kCustomerType,
  kUnitPrice,
  kQuantity,
  kTeamCommission,  // may be missing: a row that needs it reads an empty text then
  kResult,          // 个提, filled in place or added
  kMessage,         // 提示, likewise
  kColumnCount
};
constexpr std::size_t kRequiredColumns = kTeamCommission;

std::array<const std::string*, kColumnCount> ColumnNames(const LedgerTexts& texts) {
  return {
      &texts.platformType, &texts.messageType, &texts.salesLevel,     &texts.customerType,
      &texts.unitPrice,    &texts.quantity,    &texts.teamCommission, &texts.individualCommission,
      &texts.message};
}

// A header cell's name: without the spaces around it and a trailing ":" or "：", so that a
// header copied from the window's labels ("单价：") is found.
std::string_view HeaderName(std::string_view cell, const LedgerTexts& texts,
                            std::string_view fullWidthColon) {
  std::string_view name = TrimSpaces(cell, texts);
  if (!name.empty() && name.back() == ':') {
    name.remove_suffix(1);
  } else if (name.size() >= fullWidthColon.size() &&
             name.substr(name.size() - fullWidthColon.size()) == fullWidthColon) {
    name.remove_suffix(fullWidthColon.size());
  }
  return TrimSpaces(name, texts);
}

// A header cell as the user is shown it: at most kNameCharactersShown characters, control
// characters (a terminal would act on them) as "?".
std::string Shown(std::string_view utf8) {
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const bool starts = (byte & 0xC0) != 0x80;
    if (starts && ++characters > kNameCharactersShown) {
      return shown + "…";
    }
    shown += byte < 0x20 || byte == 0x7F ? '?' : utf8[i];
  }
  return shown;
}

class LedgerRun {
 public:
  LedgerRun(ByteSource& input, ByteSink& output, const LedgerOptions& options)
      : reader_(input), output_(output), options_(options) {}

  LedgerSummary Run() {
    const bool bom = reader_.Peek(kUtf8Bom.size()) == kUtf8Bom;
    if (bom) {
      reader_.Skip(kUtf8Bom.size());
    }
    // The sample is the whole file only when nothing follows it; otherwise its last character
    // may be cut off.
    const bool wholeFile = reader_.Peek(kEncodingSampleSize + 1).size() <= kEncodingSampleSize;
    const std::string_view sample = reader_.Peek(kEncodingSampleSize);
    bool utf8 = bom || DetectEncoding(sample, wholeFile) == Encoding::kUtf8;
    const std::size_t sampleSize = sample.size();

    CsvRecord header;
    if (!Next(header)) {
      throw LedgerError("文件是空的：没有表头行");
    }
    if (!bom && utf8 && header.raw.size() > sampleSize) {
      utf8 = IsUtf8(header.raw);
    }
    summary_.encoding = options_.encoding.value_or(utf8 ? Encoding::kUtf8 : Encoding::kGbk);
    texts_.emplace(summary_.encoding);
    FindColumns(header);

    if (bom) {
      out_ += kUtf8Bom;
    }
    // The header names the added columns; columns it has keep their cells.
    const auto names = ColumnNames(*texts_);
    const auto headerCell = [&](Column column) {
      const std::size_t index = columns_[column];
      return index < headerSize_ ? header.fields[index].content : std::string_view(*names[column]);
    };
    WriteRecord(header, headerCell(kResult), headerCell(kMessage));

    RowForm form(*texts_);
    CsvRecord record;
    while (Next(record)) {
      ProcessRow(record, form);
      if (out_.size() >= kFlushSize) {
        Flush();
      }
    }
    Flush();
    return summary_;
  }

 private:
  bool Next(CsvRecord& record) {
    try {
      return reader_.Next(record);
    } catch (const CsvError& error) {
      throw LedgerError("第 " + std::to_string(error.row()) +
                        " 行的一个字段以引号开始，但没有结束引号（到文件结束，或 64 MiB 之内）");
    }
  }

  void FindColumns(const CsvRecord& header) {
    const auto names = ColumnNames(*texts_);
    const std::string fullWidthColon = FromUtf8("：", summary_.encoding);
    columns_.fill(kNoColumn);
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
      const std::string_view name = HeaderName(header.fields[i].content, *texts_, fullWidthColon);
      for (std::size_t column = 0; column < kColumnCount; ++column) {
        if (columns_[column] == kNoColumn && name == *names[column]) {
          columns_[column] = i;
        }
      }
    }
    std::string missing;
    for (std::size_t column = 0; column < kRequiredColumns; ++column) {
      if (columns_[column] == kNoColumn) {
        missing += (missing.empty() ? "" : "、") + ToUtf8(*names[column], summary_.encoding);
      }
    }
    if (!missing.empty()) {
      std::string found;
      for (std::size_t i = 0; i < header.fields.size() && i < kColumnsListed; ++i) {
        found += (i == 0 ? "" : "、") + Shown(ToUtf8(header.fields[i].content, summary_.encoding));
      }
      if (header.fields.size() > kColumnsListed) {
        found += " 等 " + std::to_string(header.fields.size()) + " 列";
      }
      throw LedgerError("表头缺少这些列：" + missing + "。表头里的列：" +
                        (found.empty() ? "（无）" : found));
    }
    headerSize_ = header.fields.size();
    // Output columns that the header lacks are added after its last column, in this order.
    for (const std::size_t column : {kResult, kMessage}) {
      if (columns_[column] == kNoColumn) {
        columns_[column] = headerSize_ + added_++;
      }
    }
  }

  std::string_view Cell(const CsvRecord& record, std::size_t column) const {
    const std::size_t index = columns_[column];
    return index < record.fields.size() ? record.fields[index].content : std::string_view();
  }

  void ProcessRow(const CsvRecord& record, RowForm& form) {
    if (record.IsBlank()) {
      out_ += record.raw;
      out_ += record.lineBreak;
      return;
    }
    ++summary_.rowsRead;
    const RowForm::Row row{ReadPlatformType(Cell(record, kPlatformType), *texts_),
                           ReadMessageType(Cell(record, kMessageType), *texts_),
                           ReadSalesLevel(Cell(record, kSalesLevel), *texts_),
                           ReadCustomerType(Cell(record, kCustomerType), *texts_),
                           Cell(record, kUnitPrice),
                           Cell(record, kQuantity),
                           Cell(record, kTeamCommission)};
    const Selection selections[] = {row.platformType, row.messageType, row.salesLevel,
                                    row.customerType};
    const auto unknown =
        std::find(std::begin(selections), std::end(selections), Selection::kUnknown);
    std::string_view result;
    std::string_view message;
    if (unknown != std::end(selections)) {
      const auto column = static_cast<std::size_t>(unknown - std::begin(selections));
      unknownMessage_.assign(*ColumnNames(*texts_)[column])
          .append(texts_->notRecognised)
          .append(Cell(record, column));
      message = unknownMessage_;
    } else {
      form.Start(row);
      OnCalculateClicked(form);
      result = form.result();
      message = form.message();
    }
    if (!result.empty()) {
      ++summary_.computed;
    } else {
      ++summary_.withMessage;
      if (summary_.firstMessageRows.size() < kMessageRowsShown) {
        summary_.firstMessageRows.push_back(record.row);
      }
    }
    WriteRecord(record, result, message);
    if (summary_.rowsRead % kProgressEvery == 0 && options_.onProgress &&
        !options_.onProgress({reader_.bytesConsumed(), summary_.rowsRead})) {
      throw LedgerError("已中断");
    }
  }

  // Writes the record with the two output cells at their columns; every other cell as it was.
  void WriteRecord(const CsvRecord& record, std::string_view result, std::string_view message) {
    const std::size_t fieldCount = record.fields.size();
    if (added_ == 2 && fieldCount <= headerSize_) {
      // The common case: the record as it was, padded to the header, and the two new cells.
      out_ += record.raw;
      out_.append(headerSize_ - fieldCount, ',');
      out_ += ',';
      AppendCsvField(out_, result);
      out_ += ',';
      AppendCsvField(out_, message);
      out_ += record.lineBreak;
      return;
    }
    const std::size_t outputSize = std::max(fieldCount, headerSize_) + added_;
    for (std::size_t i = 0; i < outputSize; ++i) {
      if (i > 0) {
        out_ += ',';
      }
      if (i == columns_[kResult]) {
        AppendCsvField(out_, result);
      } else if (i == columns_[kMessage]) {
        AppendCsvField(out_, message);
      } else {
        // Cells past the header's columns move behind the added ones.
        const std::size_t source = i < headerSize_ ? i : i - added_;
        if (source < fieldCount) {
          out_ += record.fields[source].raw;
        }
      }
    }
    out_ += record.lineBreak;
  }

  void Flush() {
    output_.Write(out_);
    out_.clear();
  }

  CsvReader reader_;
  ByteSink& output_;
  const LedgerOptions& options_;
  LedgerSummary summary_;
  std::optional<LedgerTexts> texts_;
  std::array<std::size_t, kColumnCount> columns_{};
  std::size_t headerSize_ = 0;
  std::size_t added_ = 0;  // output columns added after the header's own
  std::string out_;
  std::string unknownMessage_;
};

}  // namespace

LedgerSummary ProcessLedger(ByteSource& input, ByteSink& output, const LedgerOptions& options) {
  return LedgerRun(input, output, options).Run();
}

}  // namespace quorvane::ledger
