// libunrar32.so: lists, extracts and tests RAR 4 and RAR 5 archives through
// libarchive. Dialect: "-x" extract with folders, "-e" without, "-o"
// overwrite, "-u" replace only older files (no switch: keep existing
// files), "-t" test.

#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/ArchiverModule.h"
#include "modules/archivers/support/Extractor.h"
#include "modules/archivers/support/LibarchiveReader.h"
#include "modules/archivers/support/RarHeaders.h"

namespace {

class UnrarModule : public arc::ArchiverModule {
public:
  UnrarModule() : ArchiverModule(false, "@", false) {}

protected:
  // libarchive gives no packed sizes for most RAR archives and names no
  // method; the block headers have both. Links list their target's length.
  // libarchive ends a RAR 5 archive cut between two blocks quietly; the
  // block walk notices.
  arc::Listing List(const std::string& file, bool) override {
    arc::Listing listing = arc::ListWithLibarchive(file, arc::LibarchiveKind::Rar);
    const arc::RarHeaders walk = arc::ReadRarHeaders(file);
    if (walk.cut)
      listing.complete = false;
    const std::vector<arc::RarFileHeader>& headers = walk.files;
    const bool matched = headers.size() == listing.entries.size();
    for (size_t i = 0; i < listing.entries.size(); ++i) {
      arc::ArchiveEntry& entry = listing.entries[i];
      if (matched && headers[i].isDirectory == entry.isDirectory) {
        entry.compressedSize = headers[i].packedSize;
        entry.method = headers[i].method;
      }
      if (entry.isSymlink && entry.size == 0)
        entry.size = entry.linkTarget.size();
    }
    return listing;
  }

  int Execute(const arc::CommandLine& line, std::string& log) override {
    arc::ExtractOptions options;
    options.overwrite = arc::Overwrite::Never;
    bool command = false;
    for (const auto& sw : line.switches()) {
      if (sw == "-x")
        command = true;
      else if (sw == "-e")
        command = true, options.keepPaths = false;
      else if (sw == "-t")
        command = true, options.testOnly = true;
      else if (sw == "-o")
        options.overwrite = arc::Overwrite::Always;
      else if (sw == "-u")
        options.overwrite = arc::Overwrite::IfNewer;
      else {
        arc::AppendLogLine(log, "unknown switch " + sw);
        return ARC_ERROR_COMMAND;
      }
    }
    if (!command || line.archive().empty())
      return ARC_ERROR_COMMAND;
    options.destination = line.folder().empty() ? "." : line.folder();
    options.filter = arc::NameFilter(line.names(), false);
    arc::Extractor extractor(std::move(options), &progress());
    if (!extractor.DestinationExists())
      return ARC_ERROR_FOLDER;
    const int result = arc::ExtractWithLibarchive(line.archive(), arc::LibarchiveKind::Rar, extractor);
    log += extractor.log();
    return result;
  }
};

UnrarModule gModule;

}  // namespace

ARC_DEFINE_VERSION(Unrar, gModule)
ARC_DEFINE_LISTING(Unrar, gModule)
