// workbook_bench IN.xlsx OUT.xlsx [SHEET]: one run over a workbook as the ledger makes it (the
// rows through the window's own OnCalculateClicked, 个提 and 提示 written back), timed end to
// end from real files, with the run's rows a second and the process's peak memory. Generate a
// month with bench/ledger/make_workbook.py.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/commission.h"
#include "ledger/row_form.h"
#include "ledger/workbook/workbook_table.h"

namespace {

using namespace quorvane::ledger;

class FileSource final : public ByteSource {
 public:
  explicit FileSource(const char* path) : fd_(open(path, O_RDONLY)) {
    if (fd_ < 0)
      throw std::runtime_error(std::string("cannot open ") + path);
    size_ = static_cast<std::uint64_t>(lseek(fd_, 0, SEEK_END));
  }
  ~FileSource() override { close(fd_); }
  std::size_t Read(char*, std::size_t) override { throw std::logic_error("sequential read"); }
  std::optional<std::uint64_t> Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    const ssize_t count = pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (count < 0)
      throw std::runtime_error("read failed");
    return static_cast<std::size_t>(count);
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(const char* path) : fd_(open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
    if (fd_ < 0)
      throw std::runtime_error(std::string("cannot create ") + path);
  }
  ~FileSink() override { close(fd_); }
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t count = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(position_));
      if (count <= 0)
        throw std::runtime_error("write failed");
      bytes.remove_prefix(static_cast<std::size_t>(count));
      position_ += static_cast<std::uint64_t>(count);
    }
  }
  bool CanSeek() const override { return true; }
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t offset) override { position_ = offset; }

 private:
  int fd_;
  std::uint64_t position_ = 0;
};

// A header cell's name without a trailing colon ("单价：", copied from the window's labels).
std::string_view Name(std::string_view text) {
  if (text.ends_with("："))
    text.remove_suffix(std::string_view("：").size());
  if (text.ends_with(":"))
    text.remove_suffix(1);
  return text;
}

class Header final : public HeaderTest {
 public:
  bool IsHeader(const TableRow& row, Encoding) const override {
    for (const char* name : {"平台类型", "短信类型", "销售类型", "客户类型", "单价", "数量"}) {
      bool found = false;
      for (const Cell& cell : row.cells) {
        found = found || Name(cell.text) == name;
      }
      if (!found)
        return false;
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: workbook_bench IN.xlsx OUT.xlsx [SHEET]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  FileSource input(argv[1]);
  FileSink output(argv[2]);
  const Header header;
  std::optional<std::string> sheet;
  if (argc > 3)
    sheet = argv[3];
  const auto table = OpenWorkbook(input, output, sheet, header);
  const LedgerTexts texts(Encoding::kUtf8);
  RowForm form(texts);
  TableRow row;
  std::array<std::size_t, 9> columns{};
  const std::array<const std::string*, 7> names = {
      &texts.platformType, &texts.messageType, &texts.salesLevel,    &texts.customerType,
      &texts.unitPrice,    &texts.quantity,    &texts.teamCommission};
  bool headerFound = false;
  std::uint64_t rows = 0;
  while (table->NextRow(row)) {
    if (!headerFound) {
      if (!header.IsHeader(row, Encoding::kUtf8)) {
        table->KeepRow();
        continue;
      }
      headerFound = true;
      std::optional<std::size_t> result, message;
      for (std::size_t i = 0; i < row.cells.size(); ++i) {
        for (std::size_t c = 0; c < names.size(); ++c) {
          if (Name(row.cells[i].text) == *names[c])
            columns[c] = i;
        }
        if (row.cells[i].text == texts.individualCommission)
          result = i;
        if (row.cells[i].text == texts.message)
          message = i;
      }
      // 个提 and 提示 in place when the header has them (a run over an earlier output).
      std::size_t next = table->FirstFreeColumn(row);
      std::vector<OutputCell> added;
      if (!result)
        added.push_back({*(result = next++), "个提", false});
      if (!message)
        added.push_back({*(message = next++), "提示", false});
      columns[7] = *result;
      columns[8] = *message;
      table->WriteHeader(added);
      continue;
    }
    ++rows;
    const auto text = [&](std::size_t c) { return row.At(columns[c]).text; };
    form.Start({ReadPlatformType(text(0), texts), ReadMessageType(text(1), texts),
                ReadSalesLevel(text(2), texts), ReadCustomerType(text(3), texts), text(4), text(5),
                text(6)});
    OnCalculateClicked(form);
    const OutputCell cells[] = {{columns[7], form.result(), true},
                                {columns[8], form.message(), false}};
    table->WriteRow(cells);
  }
  table->Finish(nullptr);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // On a loaded machine the wall time says little: the processor time of the run's own thread
  // (parse, rule, splice) and of the whole process tell what two idle cores would take.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  rusage self{};
  getrusage(RUSAGE_THREAD, &self);
  const auto cpu = [](const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  std::printf(
      "%llu rows in %.3f s: %.0f rows/s; processor time: run's thread %.3f s, all threads %.3f s; "
      "peak memory %.1f MiB\n",
      static_cast<unsigned long long>(rows), seconds, static_cast<double>(rows) / seconds,
      cpu(self), cpu(usage), static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
