/*
 * Finds a ledger's columns in a header row and reports what a run will add to it. It works on the
 * file's own bytes, in UTF-8 or GBK. LedgerTexts converts every word the code looks for from UTF-8
 * into the file's encoding once, so TrimCell and MatchHeader compare raw bytes and must be given
 * the texts for the row's encoding. The places MatchHeader finds feed AddedColumns and
 * AnnouncedOutputs. LedgerHeaderTest builds one LedgerTexts per encoding on first use and runs
 * that same chain for every row it examines.
 */
#include "ledger/run/columns.h"

#include <algorithm>

#include "ledger/run/totals.h"

namespace quorvane::ledger {
namespace {

// Indexed by the Column value, so the entries must stay in the enum's order. The last entry is
// left empty because each LedgerTexts puts its own group name in that slot.
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "平台类型",
    "短信类型",
    "销售类型",
    "客户类型",
    "单价",
    "数量",
    "团提",
    "个提",
    "提示",
    "明细",
    /* the group column: given */ ""};

bool IsAsciiSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// An empty prefix counts as absent, so the empty no-break space of GBK texts is never reported as
// a match.
bool StartsWith(std::string_view text, std::string_view prefix) noexcept {
  return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// The length of the white space character at the start of `text`, 0 when there is none.
std::size_t SpaceAt(std::string_view text, const LedgerTexts& texts) noexcept {
  if (text.empty()) {
    return 0;
  }
  if (IsAsciiSpace(text.front())) {
    return 1;
  }
  if (StartsWith(text, texts.ideographicSpace)) {
    return texts.ideographicSpace.size();
  }
  if (StartsWith(text, texts.noBreakSpace)) {
    return texts.noBreakSpace.size();
  }
  return 0;
}

// The header cell's name: trimmed, without a trailing ":" or "：", trimmed again.
std::string_view HeaderName(std::string_view cell, const LedgerTexts& texts) noexcept {
  // Trims before and after removing the colon, so spacing on either side of it goes: " 单价 ： "
  // becomes "单价 ：", then "单价 ", then "单价". At most one colon is removed.
  std::string_view name = TrimCell(cell, texts);
  if (name.ends_with(':')) {
    name.remove_suffix(1);
  } else if (name.ends_with(texts.fullWidthColon)) {
    name.remove_suffix(texts.fullWidthColon.size());
  }
  return TrimCell(name, texts);
}

}  // namespace

LedgerTexts::LedgerTexts(Encoding fileEncoding, std::string_view groupBy)
    : encoding(fileEncoding),
      regular(FromUtf8("正规", fileEncoding)),
      bigFour(FromUtf8("四大", fileEncoding)),
      supermarket(FromUtf8("商超", fileEncoding)),
      industry(FromUtf8("行业", fileEncoding)),
      newCustomer(FromUtf8("新客户", fileEncoding)),
      existingCustomer(FromUtf8("老客户", fileEncoding)),
      ideographicSpace(FromUtf8("\u3000", fileEncoding)),
      noBreakSpace(fileEncoding == Encoding::kUtf8 ? "\u00A0" : ""),
      totalWords{FromUtf8("合计", fileEncoding), FromUtf8("总计", fileEncoding),
                 FromUtf8("小计", fileEncoding)},
      fullWidthColon(FromUtf8("：", fileEncoding)) {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    names[i] = FromUtf8(kColumnNames[i], fileEncoding);
  }
  // Replaces the empty group placeholder with the caller's group name, converted like the others.
  names[static_cast<std::size_t>(Column::kGroup)] = FromUtf8(groupBy, fileEncoding);
}

std::string_view TrimCell(std::string_view text, const LedgerTexts& texts) noexcept {
  // Most cells have no space around them: neither their first nor their last byte can belong
  // to one then.
  const auto couldBeSpace = [&](char byte) {
    // A byte test, not a character test. It may say yes for a byte inside an ordinary character,
    // which only costs the full walk below. It never says no for a cell that does start or end
    // with a space, because such a cell's first or last byte is that space's first or last byte.
    return IsAsciiSpace(byte) || byte == texts.ideographicSpace.front() ||
           byte == texts.ideographicSpace.back() ||
           (!texts.noBreakSpace.empty() &&
            (byte == texts.noBreakSpace.front() || byte == texts.noBreakSpace.back()));
  };
  if (text.empty() || (!couldBeSpace(text.front()) && !couldBeSpace(text.back()))) {
    return text;
  }
  while (const std::size_t space = SpaceAt(text, texts)) {
    text.remove_prefix(space);
  }
  // Walked character by character from the start, so that in GBK the end of one character and
  // the start of the next are never taken for an ideographic space.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t space = SpaceAt(text.substr(i), texts)) {
      i += space;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    // A GBK lead byte from 0x81 to 0xFE takes its trail byte with it. std::min stops a lone lead
    // byte at the very end from stepping past the text.
    const bool pair = texts.encoding == Encoding::kGbk && byte >= 0x81 && byte <= 0xFE;
    i = std::min(text.size(), i + (pair ? 2 : 1));
    end = i;
  }
  return text.substr(0, end);
}

// Only text cells are compared. The first cell naming a column wins. Of later repeats only the
// first is kept, with its own index, and this holds for columns that are not required too.
HeaderMatch MatchHeader(const TableRow& row, const LedgerTexts& texts) {
  HeaderMatch match;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    if (row.cells[i].kind != CellKind::kText) {
      continue;
    }
    const std::string_view name = HeaderName(row.cells[i].text, texts);
    if (name.empty()) {
      continue;
    }
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      const auto column = static_cast<Column>(c);
      if (name != texts.names[c]) {
        continue;
      }
      if (!match.places.At(column)) {
        match.places.Set(column, i);
      } else if (!match.duplicate) {
        match.duplicate = column;
        match.duplicateAt = i;
      }
    }
  }
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    const auto column = static_cast<Column>(c);
    if (IsRequired(column) && !match.places.At(column)) {
      match.missing.push_back(column);
    }
  }
  return match;
}

std::vector<Column> AddedColumns(const ColumnPlaces& places, bool working) {
  std::vector<Column> added;
  // An output column the header already has is filled in place rather than added. 明细 is added only
  // when the working is written.
  for (const Column column : {Column::kResult, Column::kNote, Column::kWorking}) {
    if (!places.At(column) && (working || column != Column::kWorking)) {
      added.push_back(column);
    }
  }
  return added;
}

std::string_view ColumnName(Column column) noexcept {
  return kColumnNames[static_cast<std::size_t>(column)];
}

const LedgerTexts& LedgerHeaderTest::Texts(Encoding encoding) const {
  std::optional<LedgerTexts>& texts = encoding == Encoding::kGbk ? gbk_ : utf8_;
  // Built on the first call for each encoding and then kept, so later rows reuse the converted
  // texts. The const method can do this because both slots are mutable.
  if (!texts) {
    texts.emplace(encoding, groupBy_);
  }
  return *texts;
}

HeaderVerdict LedgerHeaderTest::Examine(const TableRow& row, Encoding encoding) const {
  const LedgerTexts& texts = Texts(encoding);
  const HeaderMatch match = MatchHeader(row, texts);
  HeaderVerdict verdict;
  for (const Column column : match.missing) {
    verdict.missing.emplace_back(ColumnName(column));
  }
  // A row that does not count as a header gets only the names it is missing, with no outputs.
  if (!verdict.IsHeader()) {
    return verdict;
  }
  verdict.outputs = AnnouncedOutputs(match.places, texts, working_);
  return verdict;
}

LedgerOutputs AnnouncedOutputs(const ColumnPlaces& places, const LedgerTexts& texts, bool working) {
  LedgerOutputs outputs;
  for (const Column column : AddedColumns(places, working)) {
    outputs.addedColumns.push_back(texts.Name(column));
  }
  // Totals are announced only when the header has the group column. Their outline is built in the
  // table's encoding, under the group column's converted name.
  if (places.At(Column::kGroup)) {
    outputs.totals = OutlineOfTotals(texts.encoding, texts.Name(Column::kGroup));
  }
  return outputs;
}

}  // namespace quorvane::ledger
