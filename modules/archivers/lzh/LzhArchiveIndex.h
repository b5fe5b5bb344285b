#pragma once
// Reads the headers of an existing LZH archive (levels 0 to 3) to find every
// entry and its extent, without decompressing anything.
// Threading: plain function, no shared state.

#include <string>
#include <vector>

#include "modules/archivers/lzh/LzhEntry.h"
#include "modules/archivers/support/Outcome.h"

namespace lzh {

class LzhArchiveIndex {
public:
  // Fills entries; a damaged header gives BrokenArchive and the entries
  // read before it.
  static arc::Outcome Read(const std::string& archivePath, std::vector<LzhEntry>& entries);
};

}  // namespace lzh
