#include "ledger/row_form.h"

#include <algorithm>

#include "calc/numeric_text.h"

namespace quorvane::ledger {
namespace {

constexpr std::string_view kCp936IdeographicSpace = "\xA1\xA1";
constexpr std::string_view kCp936Yuan = "\xD4\xAA";  // 元

bool StartsWith(std::string_view text, std::string_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}

// Drops ASCII spaces and tabs and the ideographic space from the start of a text.
std::string_view TrimStart(std::string_view text, std::string_view ideographicSpace) noexcept {
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      text.remove_prefix(1);
    } else if (StartsWith(text, ideographicSpace)) {
      text.remove_prefix(ideographicSpace.size());
    } else {
      return text;
    }
  }
}

Selection OneOf(std::string_view cell, const LedgerTexts& texts, std::string_view first,
                std::string_view second) noexcept {
  const std::string_view value = TrimSpaces(cell, texts);
  if (value.empty()) {
    return Selection::kNone;
  }
  if (value == first) {
    return Selection::kFirst;
  }
  if (value == second) {
    return Selection::kSecond;
  }
  return Selection::kUnknown;
}

bool IsAscii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsLetterS(char c) noexcept {
  return c == 'S' || c == 's';
}

}  // namespace

LedgerTexts::LedgerTexts(Encoding fileEncoding)
    : encoding(fileEncoding),
      ideographicSpace(FromUtf8("\u3000", fileEncoding)),
      yuan(FromUtf8("元", fileEncoding)),
      notRecognised(FromUtf8("无法识别：", fileEncoding)),
      platformType(FromUtf8("平台类型", fileEncoding)),
      messageType(FromUtf8("短信类型", fileEncoding)),
      salesLevel(FromUtf8("销售类型", fileEncoding)),
      customerType(FromUtf8("客户类型", fileEncoding)),
      unitPrice(FromUtf8("单价", fileEncoding)),
      quantity(FromUtf8("数量", fileEncoding)),
      teamCommission(FromUtf8("团提", fileEncoding)),
      individualCommission(FromUtf8("个提", fileEncoding)),
      message(FromUtf8("提示", fileEncoding)),
      regular(FromUtf8("正规", fileEncoding)),
      bigFour(FromUtf8("四大", fileEncoding)),
      supermarket(FromUtf8("商超", fileEncoding)),
      industry(FromUtf8("行业", fileEncoding)),
      newCustomer(FromUtf8("新客户", fileEncoding)),
      existingCustomer(FromUtf8("老客户", fileEncoding)) {}

std::string_view TrimSpaces(std::string_view cell, const LedgerTexts& texts) noexcept {
  // Most cells have no space around them: neither their first nor their last byte can belong
  // to one then.
  const auto couldBeSpace = [&](char byte) {
    return byte == ' ' || byte == '\t' || byte == texts.ideographicSpace.front() ||
           byte == texts.ideographicSpace.back();
  };
  if (cell.empty() || (!couldBeSpace(cell.front()) && !couldBeSpace(cell.back()))) {
    return cell;
  }
  cell = TrimStart(cell, texts.ideographicSpace);
  // Walked character by character from the start, so that in GBK the end of one character and
  // the start of the next are never taken for an ideographic space.
  std::size_t end = 0;
  for (std::size_t i = 0; i < cell.size();) {
    if (cell[i] == ' ' || cell[i] == '\t') {
      ++i;
    } else if (StartsWith(cell.substr(i), texts.ideographicSpace)) {
      i += texts.ideographicSpace.size();
    } else {
      const auto byte = static_cast<unsigned char>(cell[i]);
      const bool pair = texts.encoding == Encoding::kGbk && byte >= 0x81 && byte <= 0xFE;
      i = std::min(cell.size(), i + (pair ? 2 : 1));
      end = i;
    }
  }
  return cell.substr(0, end);
}

Selection ReadPlatformType(std::string_view cell, const LedgerTexts& texts) noexcept {
  return OneOf(cell, texts, texts.regular, texts.bigFour);
}

Selection ReadMessageType(std::string_view cell, const LedgerTexts& texts) noexcept {
  return OneOf(cell, texts, texts.supermarket, texts.industry);
}

Selection ReadSalesLevel(std::string_view cell, const LedgerTexts& texts) noexcept {
  const std::string_view value = TrimSpaces(cell, texts);
  if (value.empty()) {
    return Selection::kNone;
  }
  // A level: S1 to S7.
  if (value.size() == 2 && IsLetterS(value[0]) && value[1] >= '1' && value[1] <= '7') {
    return value[1] <= '3' ? Selection::kFirst : Selection::kSecond;
  }
  // A band: S1-S3 or S4-S7.
  if (value.size() == 5 && IsLetterS(value[0]) && value[2] == '-' && IsLetterS(value[3])) {
    if (value[1] == '1' && value[4] == '3') {
      return Selection::kFirst;
    }
    if (value[1] == '4' && value[4] == '7') {
      return Selection::kSecond;
    }
  }
  return Selection::kUnknown;
}

Selection ReadCustomerType(std::string_view cell, const LedgerTexts& texts) noexcept {
  return OneOf(cell, texts, texts.newCustomer, texts.existingCustomer);
}

bool IsWholeNumber(std::string_view cp936) noexcept {
  // After the number, the white space that may come before it (a cell that ends in a line
  // break typed with Alt+Enter, say) and the ideographic space.
  const auto trimWhiteSpace = [](std::string_view text) {
    for (;;) {
      if (!text.empty() &&
          std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) {
        text.remove_prefix(1);
      } else if (StartsWith(text, kCp936IdeographicSpace)) {
        text.remove_prefix(kCp936IdeographicSpace.size());
      } else {
        return text;
      }
    }
  };
  // The common cell, digits with at most one point, is a whole number as it stands.
  std::size_t digits = 0;
  std::size_t points = 0;
  for (const char c : cp936) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      digits = 0;
      break;
    }
  }
  if (digits != 0 && points <= 1) {
    return true;
  }
  const std::size_t length = NumberPrefixLength(cp936);
  std::string_view rest = trimWhiteSpace(cp936.substr(length));
  if (length != 0 && StartsWith(rest, kCp936Yuan)) {
    rest = trimWhiteSpace(rest.substr(kCp936Yuan.size()));
  }
  return rest.empty();
}

void RowForm::Start(const Row& row) {
  row_ = row;
  result_.clear();
  message_.clear();
  refused_ = false;
}

bool RowForm::IsChecked(Control radioButton) {
  switch (radioButton) {
    case role::kRegularPlatform:
      return row_.platformType == Selection::kFirst;
    case role::kBigFourPlatform:
      return row_.platformType == Selection::kSecond;
    case role::kSupermarketMessages:
      return row_.messageType == Selection::kFirst;
    case role::kIndustryMessages:
      return row_.messageType == Selection::kSecond;
    case role::kLevelS1ToS3:
      return row_.salesLevel == Selection::kFirst;
    case role::kLevelS4ToS7:
      return row_.salesLevel == Selection::kSecond;
    case role::kNewCustomer:
      return row_.customerType == Selection::kFirst;
    case role::kExistingCustomer:
      return row_.customerType == Selection::kSecond;
    default:
      return false;
  }
}

std::string RowForm::GetText(Control editBox) {
  std::string_view cell;
  const std::string* column = nullptr;
  switch (editBox) {
    case role::kUnitPrice:
      cell = row_.unitPrice, column = &texts_.unitPrice;
      break;
    case role::kQuantity:
      cell = row_.quantity, column = &texts_.quantity;
      break;
    case role::kTeamCommission:
      cell = row_.teamCommission, column = &texts_.teamCommission;
      break;
    default:
      return {};
  }
  std::string text;
  if (texts_.encoding == Encoding::kGbk || IsAscii(cell)) {
    text.assign(cell);
  } else if (!AppendCp936FromUtf8(cell, text)) {
    Refuse(*column, cell);
    return {};
  }
  if (!IsWholeNumber(text)) {
    Refuse(*column, cell);
  }
  return text;
}

void RowForm::SetText(Control editBox, std::string_view text) {
  if (editBox == role::kIndividualCommission) {
    result_.assign(text);
  }
}

int RowForm::ShowMessage(std::string_view text, unsigned /*buttonCode*/,
                         std::string_view /*title*/) {
  if (message_.empty()) {
    if (texts_.encoding == Encoding::kGbk) {
      message_.assign(text);
    } else {
      AppendUtf8FromCp936(text, message_);
    }
  }
  return 0;
}

void RowForm::Refuse(std::string_view column, std::string_view cell) {
  if (!refused_) {
    refused_ = true;
    message_.assign(column).append(texts_.notRecognised).append(cell);
  }
}

}  // namespace quorvane::ledger
