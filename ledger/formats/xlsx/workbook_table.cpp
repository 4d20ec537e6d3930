#include "ledger/formats/xlsx/workbook_table.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ledger/formats/xlsx/calc_chain.h"
#include "ledger/formats/xlsx/package_parts.h"
#include "ledger/formats/xlsx/shared_strings.h"
#include "ledger/formats/xlsx/sheet_reader.h"
#include "ledger/formats/xlsx/sheet_splicer.h"
#include "ledger/formats/xlsx/totals_sheet.h"
#include "ledger/package/entry_worker.h"
#include "ledger/package/zip_package.h"
#include "ledger/table/header_search.h"

namespace quorvane::ledger {
namespace {

using namespace xlsx;
using namespace package;

const std::string kTotalsName = "汇总";
constexpr std::string_view kWorksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kStrictWorksheetType =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet";

// What choosing the ledger sheet may read: the first rows of this many sheets' parts, and this
// many of their bytes in all. A workbook of thousands of sheets, or of sheets whose first rows
// are enormous, is not searched to its end: --sheet names the ledger directly.
constexpr std::size_t kMaxSheetsExamined = 1024;
constexpr std::uint64_t kMaxBytesExamined = std::uint64_t{256} << 20;

// What the first rows of a sheet's part say: the header's row and what the run makes of it,
// and how far right the sheet reaches up to it.
struct SheetSurvey {
  explicit SheetSurvey(const HeaderTest& header) : search(header) {}
  HeaderSearch search;
  std::optional<std::uint64_t> headerRow;
  HeaderVerdict verdict;
  std::size_t headerCells = 0;
  std::optional<std::size_t> dimensionLast;
  std::optional<std::size_t> lastSeen;  // the last column of a cell up to the header
};

class WorkbookTable final : public Table {
 public:
  WorkbookTable(std::unique_ptr<PeekableSource> input, ByteSink& output,
                const std::optional<std::string>& sheetName, const HeaderTest& header)
      : input_(std::move(input)), zip_(*input_, FileKind::kWorkbook), header_(header) {
    FindWorkbook();
    const std::size_t chosen = ChooseSheet(sheetName);
    ledger_ = chosen;
    ledgerPart_ = sheetParts_[chosen];
    PlanColumns(surveys_.at(ledgerPart_));
    PlanTotals(surveys_.at(ledgerPart_).verdict.outputs.totals);
    // A package at the bound has no room for a new totals sheet: said before the run, which
    // ZipWriter would otherwise find at its end.
    CheckEntryCount(zip_.entries().size() + (addedTotals_ ? 1 : 0), FileKind::kWorkbook);
    Start(output);
  }

  // The worker goes first: it may be inflating from the reader the sheet is about to close.
  ~WorkbookTable() override {
    worker_.reset();
    zip_.Close();
  }

  Encoding encoding() const override { return Encoding::kUtf8; }
  bool NextRow(TableRow& row) override { return splicer_->NextRow(row); }
  void KeepRow() override { splicer_->KeepRow(); }
  std::uint64_t headerRow() const override {
    return surveys_.at(ledgerPart_).headerRow.value_or(0);
  }
  std::size_t WriteHeader(const LedgerOutputs& outputs) override {
    std::vector<OutputCell> added;
    for (std::size_t i = 0; i < outputs.addedColumns.size(); ++i) {
      added.push_back({columns_.first + i, outputs.addedColumns[i], false});
    }
    splicer_->WriteHeader(added);
    return columns_.first;
  }
  void WriteRow(std::span<const OutputCell> cells) override { splicer_->WriteRow(cells); }

  bool Finish(const TotalsTable* totals) override {
    splicer_->Finish();
    worker_->Finish();
    worker_.reset();
    zip_.Close();
    finished_ = true;
    return WriteRest(totals);
  }

  std::uint64_t bytesRead() const override {
    if (finished_ || !worker_) {
      return zip_.fileSize();
    }
    return static_cast<std::uint64_t>(static_cast<double>(zip_.fileSize()) * worker_->Progress());
  }

  TableDescription Description() const override {
    return {.format = FileKind::kWorkbook, .sheet = info_.sheets[ledger_].name};
  }

 private:
  void FindWorkbook() {
    std::optional<std::string> workbookPart;
    if (const ZipEntry* rootRelationships = zip_.Find("_rels/.rels")) {
      const auto relationships = ReadRelationships(
          zip_.ReadWhole(*rootRelationships, kMaxPartInMemory), rootRelationships->name);
      for (const Relationship& relationship : relationships) {
        if (HasType(relationship, "officeDocument")) {
          workbookPart = ResolveTarget("", relationship);
          break;
        }
      }
    }
    workbookEntry_ = workbookPart ? zip_.Find(*workbookPart) : nullptr;
    if (workbookEntry_ == nullptr) {
      workbookEntry_ = zip_.Find("xl/workbook.xml");
    }
    if (workbookEntry_ == nullptr) {
      throw LedgerError(Failure::kNotAPackageOfItsKind);
    }
    workbookXml_ = zip_.ReadWhole(*workbookEntry_, kMaxPartInMemory);
    info_ = ReadWorkbook(workbookXml_, workbookEntry_->name);
    relationshipsEntry_ = zip_.Find(RelationshipsPartOf(workbookEntry_->name));
    if (relationshipsEntry_ == nullptr) {
      throw LedgerError(Failure::kPartMissing, {.part = RelationshipsPartOf(workbookEntry_->name),
                                                .format = FileKind::kWorkbook});
    }
    relationshipsXml_ = zip_.ReadWhole(*relationshipsEntry_, kMaxPartInMemory);
    relationships_ = ReadRelationships(relationshipsXml_, relationshipsEntry_->name);
    contentTypesEntry_ = zip_.Find(kContentTypesPart);
    for (const Relationship& relationship : relationships_) {
      if (HasType(relationship, "calcChain")) {
        const auto part = ResolveTarget(workbookEntry_->name, relationship);
        calcChain_ = part ? zip_.Find(*part) : nullptr;
        calcChainId_ = relationship.id;
      }
    }
    std::unordered_map<std::string_view, const Relationship*> byId;
    for (const Relationship& relationship : relationships_) {
      byId.emplace(relationship.id, &relationship);
    }
    for (const SheetEntry& sheet : info_.sheets) {
      const auto found = byId.find(sheet.relationshipId);
      const Relationship* relationship = found == byId.end() ? nullptr : found->second;
      const auto part = relationship != nullptr && HasType(*relationship, "worksheet")
                            ? ResolveTarget(workbookEntry_->name, *relationship)
                            : std::nullopt;
      sheetPartNames_.push_back(part);
      sheetParts_.push_back(part ? zip_.Find(*part) : nullptr);
      // The parts that list the sheets and the chain are written rewritten: none can be a sheet.
      const ZipEntry* entry = sheetParts_.back();
      if (entry != nullptr && (entry == workbookEntry_ || entry == relationshipsEntry_ ||
                               entry == contentTypesEntry_ || entry == calcChain_)) {
        throw LedgerError(
            Failure::kSheetPointsAtAListingPart,
            {.part = entry->name, .sheet = sheet.name, .format = FileKind::kWorkbook});
      }
      sheetNames_.insert(sheet.name);
    }
    for (const Relationship& relationship : relationships_) {
      if (HasType(relationship, "sharedStrings")) {
        const auto part = ResolveTarget(workbookEntry_->name, relationship);
        if (const ZipEntry* entry = part ? zip_.Find(*part) : nullptr) {
          strings_ = SharedStrings(zip_, *entry);
        }
      }
    }
  }

  SheetReader::Options ReaderOptions(std::size_t sheet, bool keepBytes) const {
    return {info_.sheets[sheet].name, info_.fullCalcOnLoad, keepBytes};
  }

  // Reads a sheet's first rows, once for each part however many sheets point at it, within the
  // bounds of what choosing may read.
  const SheetSurvey& Survey(std::size_t sheet) {
    const ZipEntry* part = sheetParts_[sheet];
    if (const auto found = surveys_.find(part); found != surveys_.end()) {
      return found->second;
    }
    if (surveys_.size() >= kMaxSheetsExamined) {
      TooMuchToExamine();
    }
    SheetSurvey survey(header_);
    zip_.Open(*part);
    DirectSource source(zip_);
    SheetReader reader(source, part->name, strings_, ReaderOptions(sheet, false));
    TableRow row;
    while (reader.NextRow()) {
      if (examinedBytes_ + reader.bytesRead() > kMaxBytesExamined) {
        zip_.Close();
        TooMuchToExamine();
      }
      if (reader.row().number > kHeaderSearchRows) {
        break;
      }
      reader.Fill(row);
      if (std::optional<HeaderVerdict> verdict = survey.search.Offer(row, Encoding::kUtf8)) {
        survey.headerRow = row.number;
        survey.verdict = std::move(*verdict);
        survey.headerCells = row.cells.size();
        break;
      }
    }
    survey.dimensionLast =
        reader.dimension() ? std::optional(reader.dimension()->last.column) : std::nullopt;
    survey.lastSeen = reader.lastColumnSeen();
    examinedBytes_ += reader.bytesRead();
    zip_.Close();
    return surveys_.emplace(part, std::move(survey)).first->second;
  }

  [[noreturn]] void TooMuchToExamine() const {
    throw LedgerError(Failure::kTooManySheetsToExamine, {.count = surveys_.size()});
  }

  // Why a sheet has no cells to read: its part is not in the package, or it is no worksheet.
  Failure WhyNoCells(std::size_t sheet) const {
    return sheetPartNames_[sheet] ? Failure::kSheetPartMissing : Failure::kNotAWorksheet;
  }
  FailureData NoCellsData(std::size_t sheet) const {
    return {.part = sheetPartNames_[sheet].value_or(std::string()),
            .sheet = info_.sheets[sheet].name,
            .format = FileKind::kWorkbook};
  }

  // The workbook's sheets for a message: the first few names, and how many there are.
  FailureData SheetListData(std::string sheet) const {
    FailureData data{.sheet = std::move(sheet), .count = info_.sheets.size()};
    for (std::size_t i = 0; i < info_.sheets.size() && i < 20; ++i) {
      data.names.push_back(info_.sheets[i].name);
    }
    return data;
  }

  std::size_t ChooseSheet(const std::optional<std::string>& sheetName) {
    if (sheetName) {
      for (std::size_t i = 0; i < info_.sheets.size(); ++i) {
        if (info_.sheets[i].name != *sheetName) {
          continue;
        }
        if (!sheetParts_[i]) {
          throw LedgerError(WhyNoCells(i), NoCellsData(i));
        }
        if (!Survey(i).headerRow) {
          Survey(i).search.Fail({.sheet = *sheetName, .format = FileKind::kWorkbook});
        }
        return i;
      }
      throw LedgerError(Failure::kSheetNotFound, SheetListData(*sheetName));
    }
    std::vector<std::size_t> order;
    order.push_back(info_.activeTab);
    for (std::size_t i = 0; i < info_.sheets.size(); ++i) {
      order.push_back(i);
    }
    std::optional<std::size_t> missing;  // a sheet whose part is not in the package
    for (std::size_t n = 0; n < order.size(); ++n) {
      const std::size_t i = order[n];
      if (n > 0 && i == info_.activeTab) {
        continue;
      }
      if (i >= sheetParts_.size()) {
        continue;
      }
      if (sheetParts_[i] == nullptr) {
        if (sheetPartNames_[i] && !missing) {
          missing = i;
        }
        continue;
      }
      if (Survey(i).headerRow) {
        return i;
      }
    }
    FailureData data = SheetListData({});
    data.limit = kHeaderSearchRows;
    if (missing) {
      data.sheet = info_.sheets[*missing].name;
      data.part = *sheetPartNames_[*missing];
    }
    throw LedgerError(Failure::kNoSheetWithAHeader, std::move(data));
  }

  // The new columns go after the last column the sheet says it uses (its dimension) and after
  // every cell up to the header, whichever is further right: no cell read so far is covered,
  // and one met later in their way refuses the run (the splicer's part).
  void PlanColumns(const SheetSurvey& survey) {
    columns_.headerRow = survey.headerRow.value_or(0);
    columns_.count = survey.verdict.outputs.addedColumns.size();
    columns_.first = survey.headerCells;
    if (survey.dimensionLast) {
      columns_.first = std::max(columns_.first, *survey.dimensionLast + 1);
    }
    if (survey.lastSeen) {
      columns_.first = std::max(columns_.first, *survey.lastSeen + 1);
    }
    if (columns_.count > 0 && columns_.first + columns_.count > kMaxColumns) {
      throw LedgerError(
          Failure::kNoRoomForColumns,
          {.sheet = info_.sheets[ledger_].name, .count = columns_.count, .limit = columns_.first});
    }
  }

  // A part the run changes at the end: the parts that list the sheets when the totals add a
  // sheet, and the calculation chain with the parts that name it.
  const std::string* Rewritten(const ZipEntry& entry) const {
    const std::string* content = &entry == workbookEntry_        ? &newWorkbookXml_
                                 : &entry == relationshipsEntry_ ? &newRelationshipsXml_
                                 : &entry == contentTypesEntry_  ? &newContentTypesXml_
                                                                 : nullptr;
    return content != nullptr && !content->empty() ? content : nullptr;
  }

  // Parts written only once the sheet's rows are through: the calculation chain, which loses
  // the formula cells the run replaced (and is dropped with them all), and then the parts that
  // name it. Written right after the ledger sheet when they come before it (a package's order
  // of entries means nothing), so that a second run over the output keeps the order.
  bool IsDeferred(const ZipEntry& entry) const {
    return calcChain_ != nullptr &&
           (&entry == calcChain_ || &entry == relationshipsEntry_ || &entry == contentTypesEntry_);
  }

  void WriteEntry(const ZipEntry& entry) {
    if (&entry == calcChain_) {
      if (chainDropped_) {
        return;
      }
      if (!splicer_->replacedFormulas().empty()) {
        CalcChainEdit(info_.sheets[ledger_].sheetId, splicer_->replacedFormulas(),
                      splicer_->outputColumns())
            .Write(zip_, entry, *writer_);
        return;
      }
    }
    if (const std::string* content = Rewritten(entry)) {
      writer_->Add(entry, *content);
    } else {
      writer_->CopyRaw(zip_, entry);
    }
  }

  // The entries before the ledger sheet, in their order, then the sheet's own entry, which the
  // run's rows stream into. An earlier totals sheet before it waits for the totals, at the end.
  void Start(ByteSink& output) {
    writer_.emplace(output, FileKind::kWorkbook);
    for (const ZipEntry& entry : zip_.entries()) {
      if (&entry == ledgerPart_) {
        break;
      }
      if (&entry == replacedTotals_) {
        replacedBeforeLedger_ = true;
      } else if (!IsDeferred(entry)) {
        WriteEntry(entry);
      }
    }
    zip_.OpenRaw(*ledgerPart_);
    const std::string localExtra = zip_.LocalExtra();
    zip_.Close();
    writer_->BeginRaw(*ledgerPart_, localExtra);
    worker_ = std::make_unique<EntryWorker>(*writer_);
    zip_.Open(*ledgerPart_);
    worker_->Inflate(zip_);
    reader_.emplace(*worker_, ledgerPart_->name, strings_, ReaderOptions(ledger_, true));
    splicer_.emplace(*reader_, *worker_, columns_);
  }

  // Where the totals go: an earlier totals sheet of ours to replace (its index), or a new
  // sheet's name.
  struct TotalsPlace {
    std::optional<std::size_t> replace;
    std::string name;
  };

  // A sheet's first row, for telling an earlier totals sheet of ours: one that starts with the
  // totals' header, or with one that an earlier version wrote.
  bool StartsWithTotalsHeader(std::size_t sheet, const TotalsOutline& totals) {
    const ZipEntry& part = *sheetParts_[sheet];
    zip_.Open(part);
    DirectSource source(zip_);
    SheetReader reader(source, part.name, strings_, ReaderOptions(sheet, false));
    TableRow first;
    const bool found = reader.NextRow();
    examinedBytes_ += reader.bytesRead();
    if (found) {
      reader.Fill(first);
    }
    zip_.Close();
    if (examinedBytes_ > kMaxBytesExamined) {
      TooMuchToExamine();
    }
    return found &&
           (IsTotalsHeader(first, totals.header) ||
            std::any_of(totals.earlierHeaders.begin(), totals.earlierHeaders.end(),
                        [&](const auto& header) { return IsTotalsHeader(first, header); }));
  }

  TotalsPlace PlaceTotals(const TotalsOutline& totals) {
    for (std::size_t n = 1;; ++n) {
      const std::string name = n == 1 ? kTotalsName : kTotalsName + " (" + std::to_string(n) + ")";
      if (sheetNames_.count(name) == 0) {
        return {std::nullopt, name};
      }
      const auto found = std::find_if(info_.sheets.begin(), info_.sheets.end(),
                                      [&](const SheetEntry& sheet) { return sheet.name == name; });
      const auto index = static_cast<std::size_t>(found - info_.sheets.begin());
      // Another sheet's part, never the ledger's own (two sheets may point at one part).
      if (index != ledger_ && sheetParts_[index] != nullptr && sheetParts_[index] != ledgerPart_ &&
          StartsWithTotalsHeader(index, totals)) {
        return {index, name};
      }
    }
  }

  // Where the totals the run announced go, decided before anything is written: the parts that
  // list the sheets come before the ledger's rows in the package, and gain the new sheet.
  void PlanTotals(const std::optional<TotalsOutline>& totals) {
    if (!totals) {
      return;
    }
    const TotalsPlace place = PlaceTotals(*totals);
    if (place.replace) {
      replacedTotals_ = sheetParts_[*place.replace];
      return;
    }
    // A new part beside the ledger sheet, with the ledger sheet's date and attributes.
    addedTotals_ = *ledgerPart_;
    const std::string folder = ledgerPart_->name.substr(0, ledgerPart_->name.rfind('/') + 1);
    for (int n = 1;; ++n) {
      addedTotals_->name = folder + "sheet" + std::to_string(n) + ".xml";
      if (zip_.Find(addedTotals_->name) == nullptr) {
        break;
      }
    }
    addedTotals_->centralExtra.clear();
    addedTotals_->comment.clear();

    std::set<std::string> ids;
    for (const Relationship& relationship : relationships_) {
      ids.insert(relationship.id);
    }
    std::string id;
    for (int n = 1; id.empty() || ids.count(id) != 0; ++n) {
      id = "rId" + std::to_string(n);
    }
    std::uint64_t sheetId = 0;
    for (const SheetEntry& sheet : info_.sheets) {
      sheetId = std::max(sheetId, sheet.sheetId);
    }
    newWorkbookXml_ = InsertSheet(workbookXml_, info_, ledger_, place.name, sheetId + 1, id);
    newRelationshipsXml_ = AddRelationship(relationshipsXml_, relationshipsEntry_->name, id,
                                           info_.strict ? kStrictWorksheetType : kWorksheetType,
                                           RelativeTarget(addedTotals_->name));
    if (contentTypesEntry_ != nullptr) {
      newContentTypesXml_ = AddOverride(zip_.ReadWhole(*contentTypesEntry_, kMaxPartInMemory),
                                        "/" + addedTotals_->name, kWorksheetContentType);
    }
  }

  // With every formula cell of the chain replaced, the chain goes, and so do the relationship
  // and the content type that name it.
  void DropCalcChain() {
    chainDropped_ = true;
    const std::string relationships =
        newRelationshipsXml_.empty() ? relationshipsXml_ : newRelationshipsXml_;
    newRelationshipsXml_ =
        RemoveRelationship(relationships, relationshipsEntry_->name, calcChainId_);
    if (contentTypesEntry_ != nullptr) {
      const std::string types = newContentTypesXml_.empty()
                                    ? zip_.ReadWhole(*contentTypesEntry_, kMaxPartInMemory)
                                    : newContentTypesXml_;
      newContentTypesXml_ = RemoveOverride(types, "/" + calcChain_->name);
    }
  }

  // The parts held back from before the ledger sheet, the entries after it in their order, the
  // totals where they go, a new totals sheet last.
  bool WriteRest(const TotalsTable* totals) {
    const bool planned = replacedTotals_ != nullptr || addedTotals_.has_value();
    if (planned != (totals != nullptr)) {
      throw std::logic_error("the totals differ from the ones the header announced");
    }
    if (calcChain_ != nullptr && !splicer_->replacedFormulas().empty() &&
        CalcChainEdit(info_.sheets[ledger_].sheetId, splicer_->replacedFormulas(),
                      splicer_->outputColumns())
                .CellsKept(zip_, *calcChain_) == 0) {
      DropCalcChain();
    }
    const auto writeTotals = [&](const ZipEntry& like) {
      WriteTotalsSheet(*totals, info_.strict, *writer_, like);
    };
    bool after = false;
    for (const ZipEntry& entry : zip_.entries()) {
      if (&entry == ledgerPart_) {
        break;
      }
      if (IsDeferred(entry)) {
        WriteEntry(entry);
      }
    }
    for (const ZipEntry& entry : zip_.entries()) {
      if (&entry == ledgerPart_) {
        after = true;
      } else if (after && &entry == replacedTotals_) {
        writeTotals(entry);
      } else if (after) {
        WriteEntry(entry);
      }
    }
    if (replacedBeforeLedger_) {
      writeTotals(*replacedTotals_);
    }
    if (addedTotals_) {
      writeTotals(*addedTotals_);
    }
    writer_->Close(zip_.comment());
    return totals != nullptr;
  }

  // A part's name as a target relative to the workbook part's folder, or absolute.
  std::string RelativeTarget(const std::string& part) const {
    const std::string folder = workbookEntry_->name.substr(0, workbookEntry_->name.rfind('/') + 1);
    if (part.starts_with(folder)) {
      return part.substr(folder.size());
    }
    return "/" + part;
  }

  std::unique_ptr<PeekableSource> input_;
  ZipReader zip_;
  const HeaderTest& header_;
  const ZipEntry* workbookEntry_ = nullptr;
  const ZipEntry* relationshipsEntry_ = nullptr;
  std::string workbookXml_;
  std::string relationshipsXml_;
  WorkbookInfo info_;
  std::vector<Relationship> relationships_;
  // By sheet: the part its relationship names, and its entry (nullptr for a sheet that is not a
  // worksheet, or whose part is missing).
  std::vector<std::optional<std::string>> sheetPartNames_;
  std::vector<const ZipEntry*> sheetParts_;
  std::unordered_set<std::string> sheetNames_;
  const ZipEntry* contentTypesEntry_ = nullptr;
  const ZipEntry* calcChain_ = nullptr;
  std::string calcChainId_;
  bool chainDropped_ = false;
  SharedStrings strings_;
  std::map<const ZipEntry*, SheetSurvey> surveys_;
  std::uint64_t examinedBytes_ = 0;
  std::size_t ledger_ = 0;
  const ZipEntry* ledgerPart_ = nullptr;
  NewColumns columns_;
  // The totals the run announced: the earlier totals sheet they replace or the new part they are
  // written to (neither without totals), with the new texts of the parts that list the sheets.
  const ZipEntry* replacedTotals_ = nullptr;
  bool replacedBeforeLedger_ = false;
  std::optional<ZipEntry> addedTotals_;
  std::string newWorkbookXml_, newRelationshipsXml_, newContentTypesXml_;
  std::optional<ZipWriter> writer_;
  std::unique_ptr<EntryWorker> worker_;
  std::optional<SheetReader> reader_;
  std::optional<SheetSplicer> splicer_;
  bool finished_ = false;
};

}  // namespace

bool IsWorkbookPackage(std::string_view start) noexcept {
  // A zip package: a local file header, or the end record of an empty archive.
  return start.starts_with("PK\x03\x04") || start.starts_with("PK\x05\x06");
}

std::unique_ptr<Table> OpenWorkbook(std::unique_ptr<PeekableSource> input, TableOutputs& outputs,
                                    const TableOptions& options, const HeaderTest& header) {
  // A zip package is read from its end and written with a look back.
  if (!input->Size()) {
    throw LedgerError(Failure::kWorkbookFromStream);
  }
  if (outputs.LedgerIsStream()) {
    throw LedgerError(Failure::kWorkbookToStream);
  }
  if (outputs.TotalsFileNamed()) {
    throw LedgerError(Failure::kTotalsFileForWorkbook);
  }
  outputs.Ledger().RequireRandomAccess();
  return std::make_unique<WorkbookTable>(std::move(input), outputs.Ledger(), options.sheet, header);
}

}  // namespace quorvane::ledger
