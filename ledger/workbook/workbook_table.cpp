#include "ledger/workbook/workbook_table.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ledger/workbook/package_parts.h"
#include "ledger/workbook/pipeline.h"
#include "ledger/workbook/shared_strings.h"
#include "ledger/workbook/sheet_stream.h"
#include "ledger/workbook/totals_sheet.h"
#include "ledger/workbook/zip_package.h"

namespace quorvane::ledger {
namespace {

using namespace workbook;

const std::string kTotalsName = "汇总";
constexpr std::string_view kWorksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kStrictWorksheetType =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet";

bool IsOpenDocument(ZipReader& zip) {
  const ZipEntry* mimetype = zip.Find("mimetype");
  if (mimetype == nullptr) {
    return false;
  }
  try {
    return zip.ReadWhole(*mimetype, 1024).starts_with("application/vnd.oasis.opendocument");
  } catch (const LedgerError&) {
    return false;
  }
}

std::string SheetList(const WorkbookInfo& info) {
  std::string list;
  for (const SheetEntry& sheet : info.sheets) {
    list += (list.empty() ? "“" : "、“") + sheet.name + "”";
  }
  return list.empty() ? "（无）" : list;
}

class WorkbookTable final : public Table {
 public:
  WorkbookTable(ByteSource& input, ByteSink& output, const std::optional<std::string>& sheetName,
                const HeaderTest& header)
      : zip_(input) {
    FindWorkbook();
    const std::size_t chosen = ChooseSheet(sheetName, header);
    ledger_ = chosen;
    ledgerPart_ = sheetParts_[chosen];
    lastColumn_ = LastColumn();
    PlanTotals();
    Start(output);
  }

  // The worker goes first: it may be inflating from the reader the sheet is about to close.
  ~WorkbookTable() override { worker_.reset(); }

  Encoding encoding() const override { return Encoding::kUtf8; }
  bool NextRow(TableRow& row) override { return sheet_->NextRow(row); }
  void KeepRow() override { sheet_->KeepRow(); }
  void WriteHeader(std::span<const OutputCell> added) override { sheet_->WriteHeader(added); }
  void WriteRow(std::span<const OutputCell> cells) override { sheet_->WriteRow(cells); }

  std::size_t FirstFreeColumn(const TableRow& header) const override {
    return std::max(lastColumn_ + 1, header.cells.size());
  }

  bool Finish(const TotalsTable* totals) override {
    sheet_->Finish();
    worker_->Finish();
    worker_.reset();
    sheet_.reset();
    finished_ = true;
    return WriteRest(totals);
  }

  std::uint64_t bytesRead() const override {
    if (finished_ || !sheet_) {
      return zip_.fileSize();
    }
    return static_cast<std::uint64_t>(static_cast<double>(zip_.fileSize()) * sheet_->Progress());
  }

  std::string Description() const override { return "工作表“" + info_.sheets[ledger_].name + "”"; }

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
    if (IsOpenDocument(zip_)) {
      throw LedgerError(
          "这是 OpenDocument 电子表格（.ods），不是 .xlsx 工作簿。请在电子表格程序里把它另存为 "
          ".xlsx 后再试");
    }
    workbookEntry_ = workbookPart ? zip_.Find(*workbookPart) : nullptr;
    if (workbookEntry_ == nullptr) {
      workbookEntry_ = zip_.Find("xl/workbook.xml");
    }
    if (workbookEntry_ == nullptr) {
      throw LedgerError(
          "这个 zip 包不是 Excel 工作簿（里面没有工作簿的内容）。请选 .xlsx 或 .xlsm "
          "文件，或在电子表格程序里另存为 .xlsx");
    }
    workbookXml_ = zip_.ReadWhole(*workbookEntry_, kMaxPartInMemory);
    info_ = ReadWorkbook(workbookXml_, workbookEntry_->name);
    relationshipsEntry_ = zip_.Find(RelationshipsPartOf(workbookEntry_->name));
    if (relationshipsEntry_ == nullptr) {
      throw LedgerError("工作簿已损坏（缺少“" + RelationshipsPartOf(workbookEntry_->name) +
                        "”）。请用电子表格程序打开它，另存为 .xlsx 后再试");
    }
    relationshipsXml_ = zip_.ReadWhole(*relationshipsEntry_, kMaxPartInMemory);
    relationships_ = ReadRelationships(relationshipsXml_, relationshipsEntry_->name);
    contentTypesEntry_ = zip_.Find(kContentTypesPart);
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
      sheetParts_.push_back(part ? zip_.Find(*part) : nullptr);
      // The parts that list the sheets are written at the end, rewritten: none can be a sheet.
      const ZipEntry* entry = sheetParts_.back();
      if (entry != nullptr && (entry == workbookEntry_ || entry == relationshipsEntry_ ||
                               entry == contentTypesEntry_)) {
        throw LedgerError("工作簿已损坏（工作表“" + sheet.name + "”指向“" + entry->name +
                          "”）。请用电子表格程序打开它，另存为 .xlsx 后再试");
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

  // True when the sheet's first rows hold a header; the totals the run will write for it are
  // then known.
  bool HasHeader(std::size_t index, const HeaderTest& header) {
    SheetStream sheet(zip_, *sheetParts_[index], strings_, info_.sheets[index].name);
    TableRow row;
    while (sheet.NextRow(row) && row.number <= kHeaderSearchRows) {
      if (header.IsHeader(row, Encoding::kUtf8)) {
        totalsHeader_ = header.TotalsHeader(row, Encoding::kUtf8);
        return true;
      }
    }
    return false;
  }

  std::size_t ChooseSheet(const std::optional<std::string>& sheetName, const HeaderTest& header) {
    if (sheetName) {
      for (std::size_t i = 0; i < info_.sheets.size(); ++i) {
        if (info_.sheets[i].name != *sheetName) {
          continue;
        }
        if (!sheetParts_[i]) {
          throw LedgerError("“" + *sheetName + "”不是一个工作表（可能是图表），没有可读的单元格");
        }
        HasHeader(i, header);  // without one, the run says so
        return i;
      }
      throw LedgerError("工作簿里没有名为“" + *sheetName + "”的工作表。工作簿里的工作表：" +
                        SheetList(info_));
    }
    std::vector<std::size_t> order;
    order.push_back(info_.activeTab);
    for (std::size_t i = 0; i < info_.sheets.size(); ++i) {
      order.push_back(i);
    }
    for (std::size_t n = 0; n < order.size(); ++n) {
      const std::size_t i = order[n];
      const bool probedAlready = n > 0 && i == info_.activeTab;
      if (i < sheetParts_.size() && sheetParts_[i] != nullptr && !probedAlready &&
          HasHeader(i, header)) {
        return i;
      }
    }
    throw LedgerError(
        "工作簿里没有一个工作表在前 " + std::to_string(kHeaderSearchRows) +
        " 行里有表头（平台类型、短信类型、销售类型、客户类型、单价、数量）。工作簿里的工作表：" +
        SheetList(info_) + "。可以用 --sheet 指定工作表");
  }

  // The last column the ledger sheet uses: its dimension, or when it has none, the last that a
  // cell or a merged range reaches, found by reading it through once.
  std::size_t LastColumn() {
    {
      SheetStream sheet(zip_, *ledgerPart_, strings_, info_.sheets[ledger_].name);
      TableRow row;
      const bool any = sheet.NextRow(row);
      if (sheet.dimensionLastColumn()) {
        return *sheet.dimensionLastColumn();
      }
      if (!any) {
        return 0;
      }
    }
    SheetStream sheet(zip_, *ledgerPart_, strings_, info_.sheets[ledger_].name);
    TableRow row;
    while (sheet.NextRow(row)) {
    }
    return sheet.lastColumnSeen().value_or(0);
  }

  // The content a part that lists the sheets is written with when the totals add a sheet;
  // nullptr for every other part, and for these when nothing is added.
  const std::string* Rewritten(const ZipEntry& entry) const {
    const std::string* content = &entry == workbookEntry_        ? &newWorkbookXml_
                                 : &entry == relationshipsEntry_ ? &newRelationshipsXml_
                                 : &entry == contentTypesEntry_  ? &newContentTypesXml_
                                                                 : nullptr;
    return content != nullptr && !content->empty() ? content : nullptr;
  }

  // Every entry but the ledger sheet and the totals: as it was, byte for byte, or rewritten.
  void WriteEntry(const ZipEntry& entry) {
    if (const std::string* content = Rewritten(entry)) {
      writer_->Add(entry, *content);
    } else {
      writer_->CopyRaw(zip_, entry);
    }
  }

  // The entries before the ledger sheet, in their order, then the sheet's own entry, which the
  // run's rows stream into. An earlier totals sheet before it waits for the totals, at the end.
  void Start(ByteSink& output) {
    writer_.emplace(output);
    for (const ZipEntry& entry : zip_.entries()) {
      if (&entry == ledgerPart_) {
        break;
      }
      if (&entry == replacedTotals_) {
        replacedBeforeLedger_ = true;
      } else {
        WriteEntry(entry);
      }
    }
    zip_.OpenRaw(*ledgerPart_);
    const std::string localExtra = zip_.LocalExtra();
    zip_.Close();
    writer_->BeginRaw(*ledgerPart_, localExtra);
    worker_ = std::make_unique<SheetWorker>(*writer_);
    sheet_.emplace(zip_, *ledgerPart_, strings_, info_.sheets[ledger_].name, worker_.get());
  }

  // Where the totals go: an earlier totals sheet of ours to replace (its index), or a new
  // sheet's name.
  struct TotalsPlace {
    std::optional<std::size_t> replace;
    std::string name;
  };

  TotalsPlace PlaceTotals(const std::vector<std::string>& totalsHeader) {
    for (int n = 1;; ++n) {
      const std::string name = n == 1 ? kTotalsName : kTotalsName + " (" + std::to_string(n) + ")";
      if (sheetNames_.count(name) == 0) {
        return {std::nullopt, name};
      }
      const auto found = std::find_if(info_.sheets.begin(), info_.sheets.end(),
                                      [&](const SheetEntry& sheet) { return sheet.name == name; });
      const auto index = static_cast<std::size_t>(found - info_.sheets.begin());
      // Another sheet's part, never the ledger's own (two sheets may point at one part).
      if (index != ledger_ && sheetParts_[index] != nullptr && sheetParts_[index] != ledgerPart_) {
        SheetStream sheet(zip_, *sheetParts_[index], strings_, name);
        TableRow first;
        if (sheet.NextRow(first) && IsTotalsHeader(first, totalsHeader)) {
          return {index, name};
        }
      }
    }
  }

  // Where the totals the run announced go, decided before anything is written: the parts that
  // list the sheets come before the ledger's rows in the package, and gain the new sheet.
  void PlanTotals() {
    if (!totalsHeader_) {
      return;
    }
    const TotalsPlace place = PlaceTotals(*totalsHeader_);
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

  // The entries after the ledger sheet in their order, the totals where they go, a new totals
  // sheet last.
  bool WriteRest(const TotalsTable* totals) {
    if (totalsHeader_.has_value() != (totals != nullptr)) {
      throw std::logic_error("the totals differ from the ones the header announced");
    }
    const std::string totalsXml = totals ? TotalsSheetXml(*totals, info_.strict) : std::string();
    bool after = false;
    for (const ZipEntry& entry : zip_.entries()) {
      if (&entry == ledgerPart_) {
        after = true;
      } else if (after && &entry == replacedTotals_) {
        writer_->Add(entry, totalsXml);
      } else if (after) {
        WriteEntry(entry);
      }
    }
    if (replacedBeforeLedger_) {
      writer_->Add(*replacedTotals_, totalsXml);
    }
    if (addedTotals_) {
      writer_->Add(*addedTotals_, totalsXml);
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

  ZipReader zip_;
  const ZipEntry* workbookEntry_ = nullptr;
  const ZipEntry* relationshipsEntry_ = nullptr;
  std::string workbookXml_;
  std::string relationshipsXml_;
  WorkbookInfo info_;
  std::vector<Relationship> relationships_;
  std::vector<const ZipEntry*> sheetParts_;  // by sheet; nullptr for one that is not a worksheet
  std::unordered_set<std::string> sheetNames_;
  const ZipEntry* contentTypesEntry_ = nullptr;
  SharedStrings strings_;
  std::size_t ledger_ = 0;
  const ZipEntry* ledgerPart_ = nullptr;
  std::size_t lastColumn_ = 0;
  // The totals: their header line as the run announced it (none when there are none), and the
  // earlier totals sheet they replace or the new part they are written to, with the new texts
  // of the parts that list the sheets.
  std::optional<std::vector<std::string>> totalsHeader_;
  const ZipEntry* replacedTotals_ = nullptr;
  bool replacedBeforeLedger_ = false;
  std::optional<ZipEntry> addedTotals_;
  std::string newWorkbookXml_, newRelationshipsXml_, newContentTypesXml_;
  std::optional<ZipWriter> writer_;
  std::unique_ptr<SheetWorker> worker_;
  std::optional<SheetStream> sheet_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<Table> OpenWorkbook(ByteSource& input, ByteSink& output,
                                    const std::optional<std::string>& sheetName,
                                    const HeaderTest& header) {
  return std::make_unique<WorkbookTable>(input, output, sheetName, header);
}

}  // namespace quorvane::ledger
