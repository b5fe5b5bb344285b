#pragma once
// Reads ARJ archives: the main header, every local header (with header
// CRC-32 and extended headers), and the data of methods 0 to 4, checking
// each file's CRC-32. Hostile input ends in an error result: sizes are
// checked against the file, output never exceeds the declared size.
// Threading: one reader is used from one thread at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modules/archivers/arj/ArjEntry.h"
#include "modules/archivers/support/Handles.h"
#include "modules/archivers/support/Outcome.h"

namespace arj {

// Receives the decoded bytes of one entry in order; false stops with WriteError.
using ArjSink = std::function<bool(const uint8_t* data, size_t size)>;

class ArjReader {
public:
  ArjReader();
  ~ArjReader();
  ArjReader(const ArjReader&) = delete;
  ArjReader& operator=(const ArjReader&) = delete;

  arc::Outcome Open(const std::string& archivePath);
  const std::vector<ArjEntry>& Entries() const { return entries_; }
  const std::string& ArchiveName() const { return archiveName_; }
  const std::string& ArchiveComment() const { return archiveComment_; }

  // Decodes one entry into sink; the CRC-32 is checked at the end, so a
  // sink may receive data before a CrcMismatch result.
  arc::Outcome Extract(const ArjEntry& entry, const ArjSink& sink);
  // Decodes every entry and checks its CRC, writing nothing.
  arc::Outcome Test();

private:
  arc::FilePtr file_;
  uint64_t fileSize_ = 0;
  std::vector<ArjEntry> entries_;
  std::string archiveName_;
  std::string archiveComment_;
};

}  // namespace arj
