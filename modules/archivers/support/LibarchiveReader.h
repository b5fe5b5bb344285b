#pragma once
// Lists and extracts archives through libarchive, for the kinds it reads
// well: the tar family (plain, gzip, bzip2, compress, and single compressed
// files), RAR 4 and 5, and ZIP (extraction; ZIP listing reads the central
// directory itself, see ZipDirectory).
// Stateless functions; each call opens its own reader.

#include <string>
#include <vector>

#include "modules/archivers/support/ArchiverModule.h"

namespace arc {

class Extractor;

enum class LibarchiveKind { Tar, Rar, Zip };

Listing ListWithLibarchive(const std::string& file, LibarchiveKind kind);
// Returns the extractor's result, or a reading failure. names: the entries
// as another reader listed them, in the order libarchive delivers them
// (for ZIP: by local header offset); their paths and attributes replace
// libarchive's, so that extraction sees the names the listing showed.
int ExtractWithLibarchive(const std::string& file, LibarchiveKind kind, Extractor& extractor,
                          const std::vector<ArchiveEntry>* names = nullptr);

// Compression of a tar-family file: ARC_TAR_TYPE_*; ARC_TAR_TYPE_NONE when
// libarchive cannot read it as one.
int TarArchiveType(const std::string& file);

}  // namespace arc
