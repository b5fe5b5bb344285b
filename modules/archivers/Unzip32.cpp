// libUnzip32.so: lists ZIP archives from their central directory and
// extracts and tests them through libarchive. Dialect: "-x" extract (the
// default), "-t" test, "-j" drop folders, "-o" overwrite, "-n" never
// overwrite, "-C" case-insensitive names (always so here), "--i" no dialogs.
// The progress callback answers nonzero to cancel.

#include <algorithm>

#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/ArchiverModule.h"
#include "modules/archivers/support/Extractor.h"
#include "modules/archivers/support/LibarchiveReader.h"
#include "modules/archivers/support/ZipDirectory.h"

namespace {

class UnzipModule : public arc::ArchiverModule {
public:
  UnzipModule() : ArchiverModule(false, "@", true) {}

protected:
  arc::Listing List(const std::string& file, bool) override { return arc::ListZipDirectory(file); }

  int Execute(const arc::CommandLine& line, std::string& log) override {
    bool test = false;
    arc::ExtractOptions options;
    options.overwrite = arc::Overwrite::Never;
    for (const auto& sw : line.switches()) {
      if (sw == "-x")
        test = false;
      else if (sw == "-t")
        test = true;
      else if (sw == "-j")
        options.keepPaths = false;
      else if (sw == "-o")
        options.overwrite = arc::Overwrite::Always;
      else if (sw == "-n")
        options.overwrite = arc::Overwrite::Never;
      else if (sw == "-C" || sw == "--i")
        continue;
      else {
        arc::AppendLogLine(log, "unknown switch " + sw);
        return ARC_ERROR_COMMAND;
      }
    }
    if (line.archive().empty())
      return ARC_ERROR_COMMAND;
    options.testOnly = test;
    options.destination = line.folder().empty() ? "." : line.folder();
    options.filter = arc::NameFilter(line.names(), false);
    arc::ZipDirectoryInfo info;
    if (!arc::FindZipDirectory(line.archive(), info)) {
      arc::AppendLogLine(log, "not a ZIP archive: " + line.archive());
      return ARC_ERROR_NOT_ARCHIVE;
    }
    arc::Extractor extractor(std::move(options), &progress());
    if (!extractor.DestinationExists())
      return ARC_ERROR_FOLDER;
    // libarchive reads the entries in the order of their local headers.
    arc::Listing listing = arc::ReadZipDirectory(line.archive());
    std::stable_sort(
        listing.entries.begin(), listing.entries.end(),
        [](const arc::ArchiveEntry& a, const arc::ArchiveEntry& b) { return a.headerOffset < b.headerOffset; });
    const int result =
        arc::ExtractWithLibarchive(line.archive(), arc::LibarchiveKind::Zip, extractor, &listing.entries);
    log += extractor.log();
    return result;
  }
};

UnzipModule gModule;

}  // namespace

ARC_DEFINE_VERSION(UnZip, gModule)
ARC_DEFINE_LISTING(UnZip, gModule)
ARC_DEFINE_ATTRIBUTE(UnZip, gModule)
