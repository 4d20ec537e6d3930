/*
 * Checks that a package the ledger wrote keeps well-formed XML in the parts it touched. XmlProblem
 * runs expat with namespace processing over the text and turns the first error into a line number
 * and the text around it. BrokenRewrittenXml lists the parts of both packages, skips those stored
 * exactly as in the input, and parses the rest unless the input's part of that name was
 * unreadable, equal or itself broken.
 */
#include "tests/ledger/formats/xlsx/written_xml.h"

#include <expat.h>

#include <algorithm>
#include <new>

#include "tests/ledger/formats/xlsx/zip_fixture.h"

namespace quorvane::testing {
namespace {

bool IsXmlPart(const std::string& name) {
  return name.ends_with(".xml") || name.ends_with(".rels");
}

}  // namespace

std::string XmlProblem(const std::string& xml) {
  // The '}' only joins namespace and local name in names passed to handlers; namespace processing
  // is what makes an undeclared prefix an error.
  XML_Parser parser = XML_ParserCreateNS("UTF-8", '}');
  if (parser == nullptr) {
    throw std::bad_alloc();
  }
  std::string_view rest = xml;
  XML_Status status = XML_STATUS_OK;
  do {
    // Pieces of at most 16 MiB keep the length within XML_Parse's int, and only the last one is
    // final: 40 MiB goes as 16, 16 and a final 8, and empty text as one final call of length 0.
    const std::size_t piece = std::min<std::size_t>(rest.size(), 1u << 24);
    status = XML_Parse(parser, rest.data(), static_cast<int>(piece), piece == rest.size());
    rest.remove_prefix(piece);
  } while (status == XML_STATUS_OK && !rest.empty());
  std::string problem;
  if (status != XML_STATUS_OK) {
    const auto at =
        static_cast<std::size_t>(std::max<XML_Index>(XML_GetCurrentByteIndex(parser), 0));
    // The excerpt starts up to 200 bytes before the fault: a fault at byte 1000 shows bytes 800 to
    // 1199, and one at byte 150 shows from 0.
    const std::size_t from = std::min(at - std::min<std::size_t>(at, 200), xml.size());
    problem = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(parser)) + ": …" + xml.substr(from, 400) +
              "…";
  }
  XML_ParserFree(parser);
  return problem;
}

std::vector<std::string> BrokenRewrittenXml(std::string_view input, std::string_view output) {
  std::vector<StoredEntry> written;
  try {
    written = ReadZipDirectory(output);
  } catch (const ZipReadError& error) {
    return {std::string("the output is not a package that can be read: ") + error.what()};
  }
  std::vector<StoredEntry> before;
  try {
    before = ReadZipDirectory(input);
  } catch (const ZipReadError&) {
    return {};
  }
  std::vector<std::string> broken;
  for (StoredEntry& entry : written) {
    if (!IsXmlPart(entry.name)) {
      continue;
    }
    const auto original = std::find_if(before.begin(), before.end(),
                                       [&](const StoredEntry& e) { return e.name == entry.name; });
    // Equal method, CRC, sizes and packed bytes mean the part was copied as stored, so it is
    // neither inflated nor parsed.
    const bool copied = original != before.end() && original->method == entry.method &&
                        original->crc == entry.crc && original->size == entry.size &&
                        original->packed == entry.packed;
    if (copied) {
      continue;
    }
    if (!InflateEntry(entry)) {
      broken.push_back(entry.name + " cannot be read: " + entry.problem);
      continue;
    }
    if (original != before.end() &&
        (!InflateEntry(*original) || original->content == entry.content ||
         !XmlProblem(original->content).empty())) {
      continue;  // unchanged, or not known to have been well-formed
    }
    if (const std::string problem = XmlProblem(entry.content); !problem.empty()) {
      broken.push_back(entry.name + " as written: " + problem);
    }
  }
  return broken;
}

}  // namespace quorvane::testing
