#include "tests/ledger/formats/xlsx/zip_fixture.h"

#include <gtest/gtest.h>

// The one part of the zip fixtures that reports to GoogleTest; the rest is zip_writing.cpp and
// zip_reading.cpp.

namespace quorvane::testing {

std::vector<StoredEntry> ReadZip(const std::string& package) {
  std::vector<StoredEntry> entries;
  try {
    entries = ReadZipDirectory(package);
  } catch (const ZipReadError& error) {
    ADD_FAILURE() << error.what();
    return entries;
  }
  for (StoredEntry& entry : entries) {
    if (!InflateEntry(entry)) {
      ADD_FAILURE() << entry.name << ": " << entry.problem;
    }
  }
  return entries;
}

}  // namespace quorvane::testing
