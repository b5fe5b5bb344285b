// libTar32.so: the tar family (plain, gzip, bzip2, compress; single gzip or
// bzip2 files too) through libarchive. Dialect: "-x" extract, "-t" test,
// "-c" create anew, "-r" add to the existing archive, "-f" the archive
// follows; "-z"/"-zN" gzip, "-B"/"-BN" bzip2 (N the level), "-g" GNU tar
// headers, "-AH" include hidden files, "-q" keep existing files when
// extracting, "--use-directory=0|1" drop or keep folders,
// "--check-all-path=1" match names against the whole path,
// "--display-dialog=0" no dialogs.

#include <unistd.h>

#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/ArchiverModule.h"
#include "modules/archivers/support/Extractor.h"
#include "modules/archivers/support/FileCollector.h"
#include "modules/archivers/support/LibarchiveReader.h"
#include "modules/archivers/support/LibarchiveWriter.h"

namespace {

// The level stays as it was when no digit follows the switch: "-z" keeps 6, "-z9" sets 9. "-z12"
// or "-zx" fails without changing level, so the caller's else-if chain runs on to its
// unknown-switch branch.
bool ParseLevel(const std::string& digits, int& level) {
  if (digits.empty())
    return true;
  if (digits.size() != 1 || digits[0] < '0' || digits[0] > '9')
    return false;
  level = digits[0] - '0';
  return true;
}

// Turns commands into option structures for the shared libarchive helpers; reading goes through an
// Extractor, writing through one RewriteRequest.
class TarModule : public arc::ArchiverModule {
public:
  TarModule() : ArchiverModule(false, "@", false) {}

  int ArchiveType(const char* file) {
    if (!file)
      return ARC_TAR_TYPE_NONE;
    // The export calls this directly, and no exception may cross into its C callers, so a throw
    // gives the same answer as a null name.
    try {
      return arc::TarArchiveType(file);
    } catch (...) {
      return ARC_TAR_TYPE_NONE;
    }
  }

protected:
  arc::Listing List(const std::string& file, bool) override {
    return arc::ListWithLibarchive(file, arc::LibarchiveKind::Tar);
  }

  // Reads every switch before touching a file, so an unknown one ends the command with nothing
  // changed. A repeated choice takes its last value: "-x -t" tests.
  int Execute(const arc::CommandLine& line, std::string& log) override {
    enum class Mode { None, Extract, Test, Create, Append } mode = Mode::None;
    bool keepPaths = true;
    bool fullPath = false;
    bool keepExisting = false;
    arc::WriteFormat format;
    format.kind = arc::WriteFormat::Kind::Tar;
    format.level = 6;
    arc::CollectOptions collect;
    collect.includeHidden = false;
    // Here "-r" means append, so recursion has no switch and is fixed on.
    collect.recurse = true;
    for (const auto& sw : line.switches()) {
      if (sw == "-x")
        mode = Mode::Extract;
      else if (sw == "-t")
        mode = Mode::Test;
      else if (sw == "-c")
        mode = Mode::Create;
      else if (sw == "-r")
        mode = Mode::Append;
      else if (sw == "-f" || sw == "--display-dialog=0" || sw == "--display-dialog=1")
        continue;
      else if (sw == "-q")
        keepExisting = true;
      else if (sw == "-AH")
        collect.includeHidden = true;
      else if (sw == "-g")
        format.gnuTar = true;
      else if (sw == "--use-directory=0")
        keepPaths = false;
      else if (sw == "--use-directory=1")
        keepPaths = true;
      else if (sw == "--check-all-path=1")
        fullPath = true;
      else if (sw == "--check-all-path=0")
        fullPath = false;
      else if (sw.compare(0, 2, "-z") == 0 && ParseLevel(sw.substr(2), format.level))
        format.filter = arc::WriteFormat::Filter::Gzip;
      else if (sw.compare(0, 2, "-B") == 0 && ParseLevel(sw.substr(2), format.level))
        format.filter = arc::WriteFormat::Filter::Bzip2;
      else {
        arc::AppendLogLine(log, "unknown switch " + sw);
        return ARC_ERROR_COMMAND;
      }
    }
    if (line.archive().empty() || mode == Mode::None)
      return ARC_ERROR_COMMAND;
    if (mode == Mode::Extract || mode == Mode::Test) {
      arc::ExtractOptions options;
      options.testOnly = mode == Mode::Test;
      options.keepPaths = keepPaths;
      options.overwrite = keepExisting ? arc::Overwrite::Never : arc::Overwrite::Always;
      options.destination = line.folder().empty() ? "." : line.folder();
      options.filter = arc::NameFilter(line.names(), fullPath);
      arc::Extractor extractor(std::move(options), &progress());
      // Tested before the archive is read, so a missing destination is reported as a folder error
      // even when the archive is bad too.
      if (!extractor.DestinationExists())
        return ARC_ERROR_FOLDER;
      const int result = arc::ExtractWithLibarchive(line.archive(), arc::LibarchiveKind::Tar, extractor);
      // Copied before returning, whatever the result, so a failed extraction still leaves its
      // messages.
      log += extractor.log();
      return result;
    }
    arc::RewriteRequest request;
    request.archive = line.archive();
    request.format = format;
    request.keepExisting = mode == Mode::Append;
    // When "-r" names an archive that does not exist, the type check is skipped and the filter
    // from the switches stands. On an existing tar.bz2, "-r -z9" switches the filter to bzip2 and
    // leaves the level at 9.
    if (request.keepExisting && access(request.archive.c_str(), F_OK) == 0) {
      // Added files go into the archive in the compression it already has.
      switch (arc::TarArchiveType(request.archive)) {
        case ARC_TAR_TYPE_TAR: request.format.filter = arc::WriteFormat::Filter::None; break;
        case ARC_TAR_TYPE_GZIP: request.format.filter = arc::WriteFormat::Filter::Gzip; break;
        case ARC_TAR_TYPE_BZIP2: request.format.filter = arc::WriteFormat::Filter::Bzip2; break;
        // Also refuses compress archives and gzip or bzip2 files that hold no tar, before any
        // files are collected.
        default: arc::AppendLogLine(log, "cannot add to " + request.archive); return ARC_ERROR_NOT_ARCHIVE;
      }
    }
    collect.keepPaths = keepPaths;
    collect.base = line.folder();
    // CollectAdditions answers 0 on success; another code is passed on before RewriteArchive runs,
    // so the archive is left as it was.
    if (const int failed = arc::CollectAdditions(line.names(), collect, request.additions, log))
      return failed;
    return arc::RewriteArchive(request, &progress(), log);
  }
};

// One instance serves the macro-made exports and TarGetArchiveType, so they share its state.
TarModule gModule;

}  // namespace

ARC_DEFINE_VERSION(Tar, gModule)
ARC_DEFINE_LISTING(Tar, gModule)
ARC_EXPORT int TarGetArchiveType(const char* file) { return gModule.ArchiveType(file); }
