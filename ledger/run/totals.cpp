/*
 * Keeps per-group counts and exact sums of 个提 texts, and serves them as the rows of a totals
 * table. AddRow finds a row's group through an open-addressed table of indexes into a deque, with
 * the names copied into blocks that never move. It then adds the 个提 to a 128-bit fixed sum in
 * units of 10^-18. A text too large or too fine for that sum, or a sum that would leave its range,
 * moves the group to a DecimalSum of its own for good. Row reads the groups back in order of first
 * appearance, reusing one set of buffers for each line.
 */
#include "ledger/run/totals.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <span>

namespace quorvane::ledger {
namespace {

// The totals' columns after the one they are grouped by.
constexpr std::string_view kTotalsColumns[] = {"算出行数", "带提示行数", "个提合计"};

// The columns after the grouped one that earlier versions of the ledger wrote their totals
// with, so that totals they left in a workbook are known as the ledger's own and replaced. A
// change to kTotalsColumns adds the columns it replaces here.
const std::vector<std::vector<std::string_view>>& EarlierTotalsColumns() {
  static const std::vector<std::vector<std::string_view>> columns;
  return columns;
}

constexpr int kFixedDigits = 18;      // a fixed sum counts units of 10^-18
constexpr int kMaxAddendDigits = 26;  // an addend below 10^8, in units
// Names are copied into blocks of 2^16 bytes, and a longer name gets a block of its own size.
constexpr std::size_t kNameBlock = std::size_t{1} << 16;

__extension__ typedef __int128 Fixed;

Fixed PowerOfTen(int exponent) {
  Fixed power = 1;
  while (exponent-- > 0) {
    power *= 10;
  }
  return power;
}

// The sum stays within ±10^37 and an addend stays below 10^26 units, so one addition can never
// overflow __int128, whose limit is about 1.7×10^38.
const Fixed kWideAt = PowerOfTen(37);  // a sum this large moves to a DecimalSum

// A 个提 text as a count of 10^-18, when it is a finite decimal number of NumberToText's form
// ("299.16", "-0.0084", "1.5e-007") below 10^8 with at most 18 digits after the point. Nothing
// for anything else: a larger or finer number (which a DecimalSum takes) or no number at all.
std::optional<Fixed> ToFixed(std::string_view text) {
  // Splits the text into a sign, integer digits, fraction digits and an optional exponent. Any
  // other character, or a sign with no digits, gives nothing. For "1.5e-007" this gives integer
  // "1", fraction "5" and exponent -7.
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  i += negative ? 1 : 0;
  std::string_view integer, fraction;
  const std::size_t integerStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    ++i;
  }
  integer = text.substr(integerStart, i - integerStart);
  if (i < text.size() && text[i] == '.') {
    const std::size_t fractionStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
    }
    fraction = text.substr(fractionStart, i - fractionStart);
  }
  if (integer.empty() && fraction.empty()) {
    return std::nullopt;
  }
  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negativeExponent = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
      ++i;
    }
    const std::size_t digitsStart = i;
    // Capping the exponent at 1000 keeps the int from overflowing; any digits left over then fail
    // the end check.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && exponent < 1000) {
      exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == digitsStart || i != text.size()) {
      return std::nullopt;
    }
    exponent = negativeExponent ? -exponent : exponent;
  }
  if (i != text.size()) {
    return std::nullopt;
  }
  // Trailing fraction zeros and leading integer zeros add no value, and dropping them keeps the
  // digit count right for the range check.
  while (!fraction.empty() && fraction.back() == '0') {
    fraction.remove_suffix(1);
  }
  while (!integer.empty() && integer.front() == '0') {
    integer.remove_prefix(1);
  }
  // digits × 10^scale units, the digits being the integer's and the fraction's.
  const int scale = kFixedDigits + exponent - static_cast<int>(fraction.size());
  std::size_t digits = integer.size() + fraction.size();
  std::string_view all = fraction;
  // With no integer part, leading fraction zeros are not significant, so "0.0084" counts 2 digits,
  // not 4. They still pass through the loops below, where they add nothing.
  if (integer.empty()) {
    while (!all.empty() && all.front() == '0') {
      all.remove_prefix(1);
    }
    digits = all.size();
  }
  // An all-zero number such as "-0.000" is zero, with no sign.
  if (digits == 0) {
    return Fixed{0};
  }
  // A negative scale means a digit finer than 10^-18. Since digits + scale is the length of the
  // units, a value over 26 means 10^8 or more.
  if (scale < 0 || static_cast<int>(digits) + scale > kMaxAddendDigits) {
    return std::nullopt;
  }
  Fixed units = 0;
  for (const char c : integer) {
    units = units * 10 + (c - '0');
  }
  for (const char c : fraction) {
    units = units * 10 + (c - '0');
  }
  units *= PowerOfTen(scale);
  return negative ? -units : units;
}

// A fixed sum in plain decimal: "613.32", "-0.0084", "0".
std::string FixedText(Fixed value) {
  // At least 19 digits are produced, least significant first, so there is always a digit before
  // the point. For example, 84 × 10^14 units gives "0.0084".
  const bool negative = value < 0;
  unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-value) : static_cast<unsigned __int128>(value);
  char digits[64];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0 || count <= kFixedDigits);
  std::string text = negative ? "-" : "";
  for (int i = count - 1; i >= kFixedDigits; --i) {
    text += digits[i];
  }
  // last is the lowest nonzero fraction digit, and the fraction stops there. Trailing zeros, and a
  // fraction that is all zeros, are left out.
  int last = 0;
  while (last < kFixedDigits && digits[last] == '0') {
    ++last;
  }
  if (last < kFixedDigits) {
    text += '.';
    for (int i = kFixedDigits - 1; i >= last; --i) {
      text += digits[i];
    }
  }
  return text == "-0" ? "0" : text;
}

}  // namespace

TotalsOutline OutlineOfTotals(Encoding encoding, std::string_view groupColumn) {
  // groupColumn is already in the table's encoding and goes in as it is; only the fixed column
  // names are converted from UTF-8.
  const auto header = [&](std::span<const std::string_view> columns) {
    std::vector<std::string> line;
    line.emplace_back(groupColumn);
    for (const std::string_view name : columns) {
      line.push_back(FromUtf8(name, encoding));
    }
    return line;
  };
  TotalsOutline outline{.header = header(kTotalsColumns), .earlierHeaders = {}};
  for (const std::vector<std::string_view>& columns : EarlierTotalsColumns()) {
    outline.earlierHeaders.push_back(header(columns));
  }
  return outline;
}

// groupColumn_, the UTF-8 form used in error texts, is built from header_[0]. It relies on header_
// being declared, and so initialised, before it.
Totals::Totals(Encoding encoding, std::string groupColumn)
    : encoding_(encoding),
      header_(OutlineOfTotals(encoding, groupColumn).header),
      noName_(FromUtf8("（无）", encoding)),
      groupColumn_(ToUtf8(header_[0], encoding)) {}

Totals::~Totals() = default;

const char* Totals::KeepName(std::string_view name) {
  // The bound is checked before anything is stored, so a throw leaves the blocks unchanged.
  if (nameBytes_ + name.size() > kMaxGroupNameBytes) {
    throw LedgerError(Failure::kGroupNamesTooLarge,
                      {.text = groupColumn_, .limit = kMaxGroupNameBytes});
  }
  nameBytes_ += name.size();
  // When the current block lacks room, its rest is left unused and a new block is started. Because
  // blockSize_ starts at 0, the first name always starts one. Blocks are never moved or freed, so
  // each group's name pointer stays valid.
  if (blockSize_ - blockUsed_ < name.size()) {
    blockSize_ = std::max(kNameBlock, name.size());
    nameBlocks_.push_back(std::make_unique<char[]>(blockSize_));
    blockUsed_ = 0;
  }
  char* kept = nameBlocks_.back().get() + blockUsed_;
  std::memcpy(kept, name.data(), name.size());
  blockUsed_ += name.size();
  return kept;
}

void Totals::Rehash() {
  // The table doubles from at least 1024 slots and stays a power of two, so masking the hash picks
  // a slot. Each group is placed again by linear probing, stored as index + 1 so that 0 marks an
  // empty slot.
  slots_.assign(std::max<std::size_t>(slots_.size() * 2, 1024), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t index = 0; index < groups_.size(); ++index) {
    // The （无） group is reached only by an empty name, never through the table, so a cell reading
    // （无） makes a group of its own.
    if (index == unnamed_) {
      continue;
    }
    std::size_t slot = std::hash<std::string_view>{}(NameOf(groups_[index])) & mask;
    while (slots_[slot] != 0) {
      slot = (slot + 1) & mask;
    }
    slots_[slot] = static_cast<std::uint32_t>(index + 1);
  }
}

std::uint32_t Totals::NewGroup(const char* name, std::size_t size) {
  if (groups_.size() >= kMaxGroups) {
    throw LedgerError(Failure::kTooManyGroups, {.text = groupColumn_, .limit = kMaxGroups});
  }
  groups_.push_back({name, static_cast<std::uint32_t>(size), 0, 0, 0, 0});
  return static_cast<std::uint32_t>(groups_.size() - 1);
}

std::uint32_t Totals::Find(std::string_view name) {
  if (name.empty()) {
    if (unnamed_ == kNone) {
      unnamed_ = NewGroup(noName_.data(), noName_.size());
    }
    return last_ = unnamed_;
  }
  // Rows often repeat the previous row's name, so that group is checked before hashing. The （无）
  // group is skipped here for the same reason as in Rehash.
  if (last_ != kNone && last_ != unnamed_ && NameOf(groups_[last_]) == name) {
    return last_;
  }
  // Keeping groups below half the slots means the probe below always reaches an empty slot.
  if (slots_.empty() || (groups_.size() + 1) * 2 > slots_.size()) {
    Rehash();
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(name)&mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if (NameOf(groups_[slots_[slot] - 1]) == name) {
      return last_ = slots_[slot] - 1;
    }
  }
  // The probe stopped at an empty slot, and with no rehash since then, that slot is where the new
  // group goes.
  last_ = NewGroup(KeepName(name), name.size());
  slots_[slot] = last_ + 1;
  return last_;
}

bool Totals::AddToSum(Group& group, std::string_view commission) {
  if (group.wide == 0) {
    if (const auto units = ToFixed(commission)) {
      const Fixed sum = group.fixed + *units;
      if (sum < kWideAt && sum > -kWideAt) {
        group.fixed = sum;
        return true;
      }
    }
    // A number this sum cannot take exactly, or no number: DecimalSum tells which.
    DecimalSum probe;
    // DecimalSum decides whether the text is a number at all. When it is not, the group is left
    // unchanged and AddRow counts the row under withMessage.
    if (!probe.Add(commission)) {
      return false;
    }
    if (wideSums_.size() >= kMaxWideSums) {
      throw LedgerError(Failure::kTooManyWideSums, {.text = groupColumn_, .limit = kMaxWideSums});
    }
    // The group turns wide for good: the new sum is seeded with the fixed sum so far, then takes
    // this text and every later one. For example, "1e10" has 1 digit with scale 28, and 29 > 26
    // sends it here.
    wideSums_.emplace_back();
    wideSums_.back().Add(FixedText(group.fixed));
    group.fixed = 0;
    group.wide = static_cast<std::uint32_t>(wideSums_.size());
  }
  return wideSums_[group.wide - 1].Add(commission);
}

void Totals::AddRow(std::string_view name, bool computed, std::string_view commission) {
  Group& group = groups_[Find(name)];
  // A computed row whose 个提 cannot be summed is counted under withMessage, like every row that was
  // not computed.
  if (computed && AddToSum(group, commission)) {
    ++group.computed;
  } else {
    ++group.withMessage;
  }
}

// A fixed sum is rebuilt as a DecimalSum from its exact text, so GrandTotal and 合计 add every group
// the same way.
DecimalSum Totals::SumOf(const Group& group) const {
  if (group.wide != 0) {
    return wideSums_[group.wide - 1];
  }
  DecimalSum sum;
  sum.Add(FixedText(group.fixed));
  return sum;
}

std::string Totals::GrandTotal() const {
  DecimalSum total;
  for (const Group& group : groups_) {
    total += SumOf(group);
  }
  return total.Text();
}

std::span<const OutputCell> Totals::Line(std::string name, std::uint64_t computed,
                                         std::uint64_t withMessage, const DecimalSum& sum) const {
  // Each call overwrites texts_ and cells_, so a returned span lasts only until the next Row.
  texts_ = {std::move(name), std::to_string(computed), std::to_string(withMessage), sum.Text()};
  cells_ = {OutputCell{0, texts_[0], false}, OutputCell{1, texts_[1], true},
            OutputCell{2, texts_[2], true},
            OutputCell{3, texts_[3], sum.RoundTripsThroughDouble()}};
  return cells_;
}

std::span<const OutputCell> Totals::Row(std::size_t index) const {
  // Index 0 is the header and 1 to groups_.size() are the groups in order of first appearance.
  // Past that comes the 合计 line, summed again over every group.
  if (index == 0) {
    for (std::size_t i = 0; i < header_.size(); ++i) {
      cells_[i] = {i, header_[i], false};
    }
    return std::span<const OutputCell>(cells_.data(), header_.size());
  }
  if (index <= groups_.size()) {
    const Group& group = groups_[index - 1];
    return Line(std::string(NameOf(group)), group.computed, group.withMessage, SumOf(group));
  }
  std::uint64_t computed = 0;
  std::uint64_t withMessage = 0;
  DecimalSum total;
  for (const Group& group : groups_) {
    computed += group.computed;
    withMessage += group.withMessage;
    total += SumOf(group);
  }
  return Line(FromUtf8("合计", encoding_), computed, withMessage, total);
}

}  // namespace quorvane::ledger
