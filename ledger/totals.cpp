#include "ledger/totals.h"

#include <algorithm>

namespace quorvane::ledger {

std::vector<std::string> TotalsHeader(Encoding encoding, std::string_view groupColumn) {
  std::vector<std::string> header;
  header.push_back(groupColumn.empty() ? FromUtf8("销售员", encoding) : std::string(groupColumn));
  for (const char* name : {"算出行数", "带提示行数", "个提合计"}) {
    header.push_back(FromUtf8(name, encoding));
  }
  return header;
}

Totals::Totals(Encoding encoding, std::string groupColumn)
    : encoding_(encoding),
      header_(TotalsHeader(encoding, groupColumn)),
      noName_(FromUtf8("（无）", encoding)) {}

Totals::Person& Totals::Find(std::string_view name) {
  if (name.empty()) {
    if (unnamed_ == kNone) {
      unnamed_ = people_.size();
      people_.emplace_back().name = noName_;
    }
    last_ = unnamed_;
    return people_[last_];
  }
  if (last_ != kNone && last_ != unnamed_ && people_[last_].name == name) {
    return people_[last_];
  }
  const auto found = index_.find(name);
  if (found != index_.end()) {
    last_ = found->second;
  } else {
    last_ = people_.size();
    people_.emplace_back().name = name;
    index_.emplace(name, last_);
  }
  return people_[last_];
}

void Totals::AddRow(std::string_view name, bool computed, std::string_view commission) {
  Person& person = Find(name);
  if (computed && person.sum.Add(commission)) {
    ++person.computed;
  } else {
    ++person.withMessage;
  }
}

std::string Totals::GrandTotal() const {
  DecimalSum total;
  for (const Person& person : people_) {
    total += person.sum;
  }
  return total.Text();
}

void Totals::AddCell(TotalsTable::Row& row, std::string text, bool number) {
  const std::string& kept = texts_.emplace_back(std::move(text));
  row.cells.push_back({row.cells.size(), kept, number});
}

const TotalsTable& Totals::Table() {
  texts_.clear();
  table_.rows.clear();
  table_.rows.reserve(people_.size() + 2);

  TotalsTable::Row& header = table_.rows.emplace_back();
  for (const std::string& name : header_) {
    AddCell(header, name, false);
  }
  const auto addLine = [&](std::string name, std::uint64_t computed, std::uint64_t withMessage,
                           const DecimalSum& sum) {
    TotalsTable::Row& line = table_.rows.emplace_back();
    AddCell(line, std::move(name), false);
    AddCell(line, std::to_string(computed), true);
    AddCell(line, std::to_string(withMessage), true);
    AddCell(line, sum.Text(), sum.RoundTripsThroughDouble());
  };
  std::uint64_t computed = 0;
  std::uint64_t withMessage = 0;
  DecimalSum total;
  for (const Person& person : people_) {
    addLine(person.name, person.computed, person.withMessage, person.sum);
    computed += person.computed;
    withMessage += person.withMessage;
    total += person.sum;
  }
  addLine(FromUtf8("合计", encoding_), computed, withMessage, total);
  return table_;
}

}  // namespace quorvane::ledger
