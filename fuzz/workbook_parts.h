#pragma once

#include <string_view>
#include <vector>

#include "tests/ledger/formats/xlsx/zip_fixture.h"

namespace quorvane::fuzzing {

// The workbook fuzz target's inputs that are not zip packages: a workbook's parts as text, put
// into a package without compression so that mutations reach the XML instead of breaking CRCs.
// The text is the ledger sheet, the shared strings and the workbook part, then any further parts,
// each named by its first line (xl/calcChain.xml, xl/_rels/workbook.xml.rels, ...): it replaces
// the part of that name or is added. Parts are separated by lines "=====". Left out or empty,
// the workbook part lists the sheet as 台账; the package relationships, the workbook's (the
// sheet as rId1, the shared strings as rId2) and the content types are given.
std::vector<testing::FixtureEntry> PartsAsEntries(std::string_view text);

inline constexpr std::string_view kPartSeparator = "\n=====\n";

}  // namespace quorvane::fuzzing
