#pragma once
// Builds a new LZH archive or changes an existing one: queue additions and
// deletions, then Commit writes a complete new file beside the archive and
// renames it over the old one, so a failure leaves the original untouched.
// Entries of the old archive that are kept are copied raw (headers of levels
// 0 to 3 are understood); new entries get level-2 headers.
// Threading: one builder is used from one thread; Commit blocks while it works.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modules/archivers/lzh/LzhEntry.h"
#include "modules/archivers/lzh/LzhOptions.h"
#include "modules/archivers/support/Outcome.h"

namespace lzh {

// Called while entries are written; returning false cancels the commit
// (the old archive then stays as it was).
using LzhProgress = std::function<bool(const std::string& storedPath, uint64_t done, uint64_t total)>;

class LzhArchiveBuilder {
public:
  LzhArchiveBuilder(std::string archivePath, LzhOptions options);

  // One file or one folder (written as a "-lhd-" entry) under the given
  // stored path ("/"-separated, relative; "..", empty and absolute names are
  // refused at Commit).
  void Add(const std::string& sourcePath, const std::string& storedPath);
  // A folder with everything below it; storedPrefix is the stored path of
  // the folder itself (empty puts its contents at the top).
  void AddTree(const std::string& sourceFolder, const std::string& storedPrefix);
  // Removes the entry of that stored path (as the index gives it, bytes and
  // all), and with a folder everything below it.
  void Delete(const std::string& storedPath);

  // Writes the changes. Nothing is written when nothing changes: additions
  // that are not newer (with replaceOnlyNewer) are skipped, and deletions
  // alone that match no entry give NotFound. The progress callback is
  // called before each entry and while data is read, last with an empty path.
  arc::Outcome Commit(const LzhProgress& progress = {});

  // Entries of the archive as Commit left it (or as it was before, when
  // Commit has not run).
  std::vector<LzhEntry> Entries() const;

private:
  struct Addition {
    std::string sourcePath;
    std::string storedPath;
  };
  std::string archivePath_;
  LzhOptions options_;
  std::vector<Addition> additions_;
  std::vector<std::string> deletions_;
};

}  // namespace lzh
