#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::ledger {

// Why a run writes nothing, or (kWarning…) what the user should know of a run that did: the
// kinds of failure of every layer, each thrown with the data its words need. Nothing below the
// run words a message: the user reads Wording (ledger/run/messages.h), where every message
// stands, in Chinese, in one place.
enum class Failure : std::uint8_t {
  // The command line (data: text, the argument).
  kUnknownOption,
  kOptionWithoutValue,
  kUnknownEncoding,
  kSecondInput,
  kNoInput,
  kArgumentsUnreadable,  // text: why (Windows: an argument not convertible to UTF-8)
  // The files (data: file, as the user named it; reason and system, why the system said no).
  kInputUnopenable,
  kInputUnreadable,
  kOutputUnwritable,
  kOutputHeldOpen,           // another program has it open (a spreadsheet, most often)
  kTemporaryUnwritable,      // text: the folder of the temporary file
  kOutputIsTheInput,         // file: the output, or empty for standard output
  kTotalsIsTheInput,         // file: the totals' file
  kTotalsIsTheOutput,        // file: the totals' file
  kWarningFolderNotFlushed,  // not thrown: a file is in place, its folder's change not flushed
  // Text (data: file).
  kUtf16OddLength,
  // Any table (data: format; names: the columns a header lacks; text, a line shown).
  kLegacyWorkbook,
  kOpenDocument,
  kWorkbookFromStream,
  kWorkbookToStream,
  kTotalsFileForWorkbook,
  kNoHeader,
  // CSV (data: row; limit).
  kUnclosedQuote,
  kRecordTooLong,
  kTooManyFields,
  // Packages (data: part, a part of the package; format, what the package is).
  kPackageCutShort,
  kDirectoryUnreadable,
  kEntriesOverlap,  // the directory claims more than the file holds
  kDuplicateEntries,
  kEntryUnreadable,     // part
  kEntryMethodUnknown,  // part
  kEntryCrcMismatch,    // part
  kPartMissing,         // part
  kEntryEncrypted,
  kZipBomb,            // count: its size; limit: its ratio
  kTooManyEntries,     // count; limit
  kDirectoryTooLarge,  // limit
  kPartTooLarge,       // count: its size; limit
  kNotWellFormed,      // row: the line; text: the parser's words
  kDocumentType,
  kNotUtf8,               // text: the encoding it declares
  kNestedTooDeep,         // limit
  kMarkupTooLong,         // limit
  kPartTooComplex,        // limit
  kNotAPackageOfItsKind,  // a zip package without a workbook
  // Workbooks (data: sheet; cell, a cell or a range; row; text).
  kSheetNotFound,  // names: the workbook's sheets; count: how many
  kNotAWorksheet,
  kSheetPartMissing,           // part
  kNoSheetWithAHeader,         // names: the sheets; count: how many; part: a missing one
  kTooManySheetsToExamine,     // count
  kSheetPointsAtAListingPart,  // part
  // The ledger sheet damaged (data: sheet; row: the row, or with count 1 the row before an
  // unnumbered one).
  kRowBadNumber,                 // text: the number as written
  kRowTooLong,                   // limit
  kRowPastTheLast,               // limit
  kRowOutOfOrder,                // limit: the row before
  kCellInAnotherRow,             // cell; limit: the cell's row
  kCellBadReference,             // cell
  kCellsOutOfOrder,              // cell
  kCellPastTheLastColumn,        // row
  kCellUnknownType,              // text: the type
  kCellTwoValues,                // row
  kCellMissingSharedString,      // row
  kSharedStringsTooLarge,        // part; limit
  kTextTooLong,                  // part; limit
  kNoRoomForColumns,             // count: the columns needed; cell: the first free
  kCellInNewColumn,              // cell; text: where the new columns start
  kMergeInNewColumn,             // cell: the range; text: where the new columns start
  kFormulaReachesAnotherColumn,  // cell: the formula's cell; text: its range; part: the cell
                                 // reached
  kFormulaReachesKeptRow,        // cell: the formula's cell; text: the cell reached; row
  // The run (data: text, a column).
  kDuplicateColumn,  // count, limit: the two columns (from 1)
  kGroupColumnMissing,
  kTooManyGroups,       // limit
  kGroupNamesTooLarge,  // limit
  kTooManyWideSums,     // limit
  // Anything else (data: text, what the program knows of it).
  kOutOfMemory,
  kUnexpected,
};

// Why a file could not be read or written, as far as the user can act on it.
enum class SystemReason : std::uint8_t {
  kOther,
  kNoSpace,
  kQuota,
  kDenied,
  kReadOnlyDisk,
  kReadOnlyFile,
  kMissingFile,
  kMissingFolder,
  kIsAFolder,
  kFileTooLarge,
  kInUse,
};

// The kind of file a failure is about, so that its message can call it by its name and say
// what to do with it: a package is a workbook, and a damaged one is saved again as .xlsx.
enum class FileKind : std::uint8_t { kAny, kCsv, kWorkbook };

// A failure's data: the fields its kind uses (see Failure), the others empty.
struct FailureData {
  std::string file{};   // a file as the user named it
  std::string part{};   // a part of a package
  std::string sheet{};  // a sheet of a workbook
  std::string cell{};   // a cell ("G2") or a range ("G2:H2")
  std::string text{};   // what the kind says it is
  std::vector<std::string> names{};
  std::vector<std::string> tried{};  // what was tried: a CSV file's encodings
  std::uint64_t row = 0;
  std::uint64_t count = 0;
  std::uint64_t limit = 0;
  FileKind format = FileKind::kAny;
  SystemReason reason = SystemReason::kOther;
  std::string system{};          // the system's own words for the reason
  std::uint32_t systemCode = 0;  // and its number, said where it has no words
};

// The exception of every failure a run meets: its kind and data. what() is for developers (the
// kind's number and the data); the user reads Wording.
class LedgerError : public std::exception {
 public:
  LedgerError(Failure kind, FailureData data);
  explicit LedgerError(Failure kind) : LedgerError(kind, FailureData{}) {}

  Failure kind() const noexcept { return kind_; }
  const FailureData& data() const noexcept { return data_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  Failure kind_;
  FailureData data_;
  std::string what_;
};

}  // namespace quorvane::ledger
