#include "ledger/formats/csv/csv_table.h"

#include <algorithm>
#include <array>

#include "ledger/files/peekable_source.h"
#include "ledger/formats/csv/csv_reader.h"
#include "ledger/table/header_search.h"
#include "ledger/text/utf16.h"

namespace quorvane::ledger {
namespace {

// How much of the start of a file is tried for its header: it grows from the first size to
// the second while the first rows are longer than what was looked at.
constexpr std::size_t kFirstLook = std::size_t{1} << 20;
constexpr std::size_t kLongestLook = kMaxRecordSize;

constexpr std::array<char, 3> kSeparators = {',', '\t', ';'};

// A source over bytes already in memory: the start of the file, to try separators on.
class ViewSource final : public ByteSource {
 public:
  explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size());
    std::copy_n(bytes_.data(), count, buffer);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
};

void FillRow(const CsvRecord& record, TableRow& row) {
  row.number = record.row;
  row.cells.resize(record.fields.size());
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    row.cells[i] = {record.fields[i].content, CellKind::kText};
  }
}

class CsvTable final : public Table {
 public:
  CsvTable(std::unique_ptr<PeekableSource> source, TableOutputs& outputs,
           std::optional<Encoding> encoding, const HeaderTest& header)
      : file_(std::move(source)), outputs_(outputs) {
    ByteSource* text = file_.get();
    ByteOrder order{};
    if (StartsWithUtf16Mark(file_->Peek(2), order)) {
      char mark[2];
      file_->Read(mark, 2);
      utf16Source_ = std::make_unique<Utf16Source>(*file_, order);
      utf16Sink_ = std::make_unique<Utf16Sink>(outputs.Ledger(), order);
      utf16_ = order;
      text = utf16Source_.get();
      encoding = Encoding::kUtf8;
    }
    sink_ = utf16Sink_ ? static_cast<ByteSink*>(utf16Sink_.get()) : &outputs.Ledger();
    reader_ = std::make_unique<CsvReader>(*text);
    if (reader_->Peek(kUtf8Bom.size()) == kUtf8Bom) {
      reader_->Skip(kUtf8Bom.size());
      bom_ = true;
      encoding = Encoding::kUtf8;
    }
    FindHeader(encoding, header);
    reader_->SetSeparator(separator_);
    if (announced_.totals) {
      // Opened before any row is read, so that a totals file that cannot be replaced (one a
      // spreadsheet holds open) is refused at the start rather than after the whole ledger.
      totals_ = outputs_.TotalsFile();
    }
    if (bom_) {
      out_ += kUtf8Bom;
    }
  }

  Encoding encoding() const override { return encoding_; }
  // A file separated by semicolons comes from a decimal-comma locale.
  NumberStyle numberStyle() const override {
    return separator_ == ';' ? NumberStyle::kDecimalComma : NumberStyle::kDecimalPoint;
  }
  std::uint64_t headerRow() const override { return headerRow_; }

  bool NextRow(TableRow& row) override {
    if (!reader_->Next(record_)) {
      return false;
    }
    FillRow(record_, row);
    return true;
  }

  void KeepRow() override {
    AppendRecord();
    out_ += record_.lineBreak;
    FlushWhenFull();
  }

  std::size_t WriteHeader(const LedgerOutputs& outputs) override {
    headerSize_ = record_.fields.size();
    added_ = outputs.addedColumns.size();
    lineBreak_ = record_.lineBreak.empty() ? "\r\n" : std::string(record_.lineBreak);
    std::vector<OutputCell> added;
    for (std::size_t i = 0; i < added_; ++i) {
      added.push_back({headerSize_ + i, outputs.addedColumns[i], false});
    }
    WriteRow(added);
    return headerSize_;
  }

  void WriteRow(std::span<const OutputCell> cells) override {
    const std::size_t fieldCount = record_.fields.size();
    if (cells.size() == added_ && fieldCount <= headerSize_ && IsAddedInOrder(cells)) {
      // The common case: the record as it was, padded to the header, and the new cells.
      AppendRecord();
      out_.append(headerSize_ - fieldCount, separator_);
      for (const OutputCell& cell : cells) {
        out_ += separator_;
        AppendCsvField(out_, cell.text, separator_);
      }
    } else {
      // Cells past the header's columns move behind the added ones.
      const std::size_t outputSize = std::max(fieldCount, headerSize_) + added_;
      for (std::size_t i = 0; i < outputSize; ++i) {
        if (i > 0) {
          out_ += separator_;
        }
        const auto cell = std::find_if(cells.begin(), cells.end(),
                                       [i](const OutputCell& c) { return c.column == i; });
        if (cell != cells.end()) {
          AppendCsvField(out_, cell->text, separator_);
          continue;
        }
        const std::size_t source = i < headerSize_ ? i : i - added_;
        if (source < fieldCount) {
          out_ += record_.fields[source].raw;
        }
      }
    }
    out_ += record_.lineBreak;
    FlushWhenFull();
  }

  bool Finish(const TotalsTable* totals) override {
    Flush();
    ByteSink* const file = totals_;
    if (totals == nullptr || file == nullptr) {
      return false;
    }
    std::unique_ptr<Utf16Sink> utf16;
    ByteSink* sink = file;
    if (utf16_) {
      utf16 = std::make_unique<Utf16Sink>(*file, *utf16_);
      sink = utf16.get();
    }
    std::string text = bom_ ? std::string(kUtf8Bom) : std::string();
    for (std::size_t index = 0; index < totals->rowCount(); ++index) {
      const std::span<const OutputCell> cells = totals->Row(index);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
          text += separator_;
        }
        AppendCsvField(text, cells[i].text, separator_);
      }
      text += lineBreak_;
      if (text.size() >= kWritePiece) {
        sink->Write(text);
        text.clear();
      }
    }
    sink->Write(text);
    return true;
  }

  std::uint64_t bytesRead() const override { return file_->bytesTaken(); }

  TableDescription Description() const override {
    return {.format = FileKind::kCsv,
            .encoding = utf16_                        ? "UTF-16"
                        : encoding_ == Encoding::kGbk ? "GBK"
                                                      : "UTF-8",
            .byteOrderMark = bom_,
            .separator = separator_};
  }

 private:
  // The output cells are exactly the columns added after the header's, in order.
  bool IsAddedInOrder(std::span<const OutputCell> cells) const noexcept {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i].column != headerSize_ + i) {
        return false;
      }
    }
    return true;
  }

  // The separator and encoding under which one of the first rows is the header: the earliest
  // such row; among ties, the separators and encodings in the order they are tried.
  void FindHeader(std::optional<Encoding> encoding, const HeaderTest& header) {
    std::vector<Encoding> encodings;
    if (encoding) {
      encodings.push_back(*encoding);
    } else {
      encodings = {Encoding::kUtf8, Encoding::kGbk};
    }
    HeaderSearch search(header);
    std::optional<LedgerError> tooLong;
    for (std::size_t look = kFirstLook;; look *= 4) {
      const std::string_view start = reader_->Peek(look);
      const bool whole = start.size() < look;
      bool complete = true;
      std::uint64_t bestRow = kHeaderSearchRows + 1;
      for (const char separator : kSeparators) {
        ViewSource view(start);
        CsvReader reader(view, separator);
        CsvRecord record;
        TableRow row;
        try {
          while (reader.Next(record) && record.row <= kHeaderSearchRows) {
            const bool cut = !whole && reader.bytesConsumed() == start.size();
            if (cut) {
              complete = false;
              break;
            }
            FillRow(record, row);
            for (const Encoding candidate : encodings) {
              std::optional<HeaderVerdict> verdict = search.Offer(row, candidate);
              if (verdict && record.row < bestRow) {
                bestRow = record.row;
                separator_ = separator;
                encoding_ = candidate;
                announced_ = std::move(verdict->outputs);
              }
            }
          }
        } catch (const LedgerError& error) {
          // A record that the look at the file's start cut short, or one that is not one: a
          // record too long to be a row, said as such if no separator finds a header.
          complete = complete && whole;
          if (!tooLong && (error.kind() == Failure::kRecordTooLong ||
                           error.kind() == Failure::kTooManyFields)) {
            tooLong.emplace(error);
          }
        }
      }
      if (bestRow <= kHeaderSearchRows) {
        headerRow_ = bestRow;
        return;
      }
      if (complete || whole || look >= kLongestLook) {
        if (tooLong) {
          throw *tooLong;
        }
        search.Fail(NoHeader(start, encodings));
      }
    }
  }

  // What the failure of a file without a header says of it: its first line, and what was tried.
  FailureData NoHeader(std::string_view start, const std::vector<Encoding>& encodings) const {
    // The line's start is enough: the message shows a few dozen characters of it.
    std::string_view firstLine = start.substr(0, start.find_first_of("\r\n")).substr(0, 1024);
    const std::string shown =
        IsUtf8(firstLine, true) ? std::string(firstLine) : ToUtf8(firstLine, Encoding::kGbk);
    FailureData data{.text = shown, .format = FileKind::kCsv};
    for (const Encoding encoding : encodings) {
      data.tried.emplace_back(utf16_ ? "UTF-16" : encoding == Encoding::kGbk ? "GBK" : "UTF-8");
    }
    return data;
  }

  // The record as it was. One of many megabytes goes to the output directly rather than
  // through out_, so that it is not held twice.
  void AppendRecord() {
    if (record_.raw.size() >= kWritePiece) {
      Flush();
      sink_->Write(record_.raw);
    } else {
      out_ += record_.raw;
    }
  }

  void FlushWhenFull() {
    if (out_.size() >= kWritePiece) {
      Flush();
    }
  }
  void Flush() {
    if (!out_.empty()) {
      sink_->Write(out_);
      out_.clear();
    }
  }

  std::unique_ptr<PeekableSource> file_;
  std::unique_ptr<Utf16Source> utf16Source_;
  std::unique_ptr<Utf16Sink> utf16Sink_;
  std::optional<ByteOrder> utf16_;
  TableOutputs& outputs_;
  ByteSink* sink_ = nullptr;
  LedgerOutputs announced_;  // what the run will write for the header found
  std::uint64_t headerRow_ = 0;
  ByteSink* totals_ = nullptr;  // the totals' file, when the run announced totals
  std::unique_ptr<CsvReader> reader_;
  bool bom_ = false;
  char separator_ = ',';
  Encoding encoding_ = Encoding::kUtf8;
  CsvRecord record_;
  std::string out_;
  std::size_t headerSize_ = 0;
  std::size_t added_ = 0;
  std::string lineBreak_ = "\r\n";
};

}  // namespace

bool IsCsv(std::string_view) noexcept {
  return true;
}

std::unique_ptr<Table> OpenCsvTable(std::unique_ptr<PeekableSource> source, TableOutputs& outputs,
                                    const TableOptions& options, const HeaderTest& header) {
  return std::make_unique<CsvTable>(std::move(source), outputs, options.encoding, header);
}

}  // namespace quorvane::ledger
