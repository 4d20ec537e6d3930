#include "ledger/files/streams.h"

#include <stdexcept>

namespace quorvane::ledger {

std::size_t ByteSource::ReadAt(std::uint64_t /*offset*/, char* /*buffer*/, std::size_t /*size*/) {
  throw std::logic_error("ReadAt on a source without random access");
}

std::uint64_t ByteSink::Position() const {
  throw std::logic_error("Position on a sink that cannot seek");
}

void ByteSink::RequireRandomAccess() {
  if (!CanSeek()) {
    throw std::logic_error("a writer that seeks on a sink that cannot seek");
  }
}

void ByteSink::Seek(std::uint64_t /*offset*/) {
  throw std::logic_error("Seek on a sink that cannot seek");
}

}  // namespace quorvane::ledger
