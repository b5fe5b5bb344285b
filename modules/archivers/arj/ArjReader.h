#pragma once
// Reads ARJ archives: the main header, every local header (with header
// CRC-32 and extended headers), and the data of methods 0 to 4, checking
// each file's CRC-32. Hostile input ends in an error result: sizes are
// checked against the file, output never exceeds the declared size.
// Threading: one reader is used from one thread at a time.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/archivers/arj/ArjEntry.h"

namespace arj {

enum class ArjStatus {
  Ok,
  OpenError,      // the archive could not be opened or read
  NotArj,         // no ARJ main header
  BrokenHeader,   // a header is truncated or its CRC is wrong
  BrokenData,     // the data does not decode, or is cut short
  CrcMismatch,    // decoded data has another CRC-32 than the header says
  Unsupported,    // encrypted entry, unknown method, multi-volume part
  WriteError,     // the sink refused the data or the target could not be written
  UnsafePath,     // the stored name would leave the target folder
  Cancelled,
};

struct ArjResult {
  ArjStatus status = ArjStatus::Ok;
  std::string message;
  bool Ok() const { return status == ArjStatus::Ok; }
};

// Receives the decoded bytes of one entry in order; false stops with WriteError.
using ArjSink = std::function<bool(const uint8_t* data, size_t size)>;

class ArjReader {
public:
  ArjReader();
  ~ArjReader();
  ArjReader(const ArjReader&) = delete;
  ArjReader& operator=(const ArjReader&) = delete;

  ArjResult Open(const std::string& archivePath);
  const std::vector<ArjEntry>& Entries() const { return entries_; }
  const std::string& ArchiveName() const { return archiveName_; }
  const std::string& ArchiveComment() const { return archiveComment_; }

  // Decodes one entry into sink; the CRC-32 is checked at the end, so a
  // sink may receive data before a CrcMismatch result.
  ArjResult Extract(const ArjEntry& entry, const ArjSink& sink);
  // Writes one entry below targetFolder under its stored path (folders are
  // created, the target folder too); names with "..", absolute names,
  // drive letters and links leading out of the target folder are
  // refused. The file is written under a temporary name and renamed into
  // place only when its CRC matched; its time is set from the header.
  ArjResult ExtractTo(const ArjEntry& entry, const std::string& targetFolder, bool keepFolders = true);
  // Decodes every entry and checks its CRC, writing nothing.
  ArjResult Test();

  // The path below a target folder where an entry goes, or empty when the
  // name is unsafe.
  static std::string SafeRelativePath(const std::string& name);

private:
  struct FileCloser {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
  uint64_t fileSize_ = 0;
  std::vector<ArjEntry> entries_;
  std::string archiveName_;
  std::string archiveComment_;
};

}  // namespace arj
