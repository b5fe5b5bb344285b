#pragma once
// Writes the entries an archive reader hands it into a destination folder:
// selection by name, folders kept or dropped, overwrite rules, hidden files,
// progress reports, and the guarantee that nothing lands outside the
// destination (unsafe entries are skipped and make the command fail).
// Readers drive it entry by entry: Begin, Write..., End.
// Used by one command on one thread.

#include <cstdint>
#include <string>

#include "modules/archivers/support/ArchiveEntry.h"
#include "modules/archivers/support/NameFilter.h"

namespace arc {

class Progress;

enum class Overwrite { Always, Never, IfNewer };

struct ExtractOptions {
  std::string destination;  // an existing folder
  NameFilter filter;
  bool keepPaths = true;
  Overwrite overwrite = Overwrite::Always;
  bool includeHidden = true;
  bool testOnly = false;  // read and check everything, write nothing
};

class Extractor {
public:
  Extractor(ExtractOptions options, Progress* progress);
  ~Extractor();
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // Whether the destination is usable; checked before reading anything.
  bool DestinationExists() const;

  // True when the entry's data is wanted: Write and End follow. Folders,
  // links and skipped entries answer false and need no End.
  bool Begin(const ArchiveEntry& entry);
  // False when writing failed or the caller cancelled: stop reading.
  bool Write(const void* data, size_t size);
  // dataOk: the reader found the data complete and its checksum right.
  void End(bool dataOk);

  // Records a failure found by the reader outside an entry's data.
  void Fail(int code);
  bool Cancelled() const { return cancelled_; }
  // 0 when everything selected was written; else the first failure.
  int Result() const;
  // What happened, one line per notable event, for the command's output.
  void Note(const std::string& line);
  const std::string& log() const { return log_; }

private:
  bool Allowed(const ArchiveEntry& entry, std::string& target);
  bool MakeParents(const std::string& relative, const std::string& entryName);
  void WriteFailed(const std::string& entryName, int error);
  bool KeepExisting(const std::string& full, const ArchiveEntry& entry) const;
  // Whether the file was kept.
  bool CloseCurrent(bool keep);

  ExtractOptions options_;
  Progress* progress_;
  int result_ = 0;
  bool cancelled_ = false;
  int matched_ = 0;
  int fd_ = -1;
  std::string currentPath_;
  std::string currentName_;
  ArchiveEntry current_;
  uint64_t written_ = 0;
  uint64_t reported_ = 0;
  bool writeFailed_ = false;
  std::string log_;
};

}  // namespace arc
