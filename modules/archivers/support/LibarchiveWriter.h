#pragma once
// Writes ZIP and tar-family archives through libarchive: a new archive from
// files on disk, or a changed copy of an existing one (entries added,
// replaced or deleted; ZIP entries that stay are copied undecoded). The
// result is always written to a new file that is renamed over the old one
// only when everything succeeded.
// Stateless functions; one call runs one command.

#include <string>
#include <vector>

#include "modules/archivers/support/FileCollector.h"
#include "modules/archivers/support/LibarchiveReader.h"
#include "modules/archivers/support/NameFilter.h"

namespace arc {

class Progress;

struct WriteFormat {
  enum class Kind { Zip, Tar } kind = Kind::Zip;
  enum class Filter { None, Gzip, Bzip2 } filter = Filter::None;
  int level = 6;        // 0 stores (ZIP); 1-9 compression effort
  bool gnuTar = false;  // GNU tar headers instead of POSIX ones
};

struct RewriteRequest {
  std::string archive;
  WriteFormat format;
  bool keepExisting = true;  // false: the new archive holds the additions only
  bool replaceOnlyNewer = false;
  std::vector<SourceFile> additions;
  NameFilter deletions;  // entries to drop; used when deleting is true
  bool deleting = false;
};

// Returns 0 or an ARC_ERROR_* code; log gets a line per notable event.
int RewriteArchive(const RewriteRequest& request, Progress* progress, std::string& log);

}  // namespace arc
