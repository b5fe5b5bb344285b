// libZip32j.so: writes ZIP archives. Dialect: no command switch adds and
// replaces; "-d" deletes; "--sfx" turns the archive into a self-extracting
// "name.exe" in place. Add switches: "-j" store names without folders, "-u"
// replace only with newer files, "-S" include hidden files, "-R" or "-r"
// recurse into folders, "-0".."-9" compression level (0 stores).

#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/ArchiverModule.h"
#include "modules/archivers/support/FileCollector.h"
#include "modules/archivers/support/LibarchiveWriter.h"
#include "modules/archivers/support/ReplacementFile.h"
#include "modules/archivers/support/SfxStub.h"
#include "modules/archivers/support/ZipDirectory.h"

namespace {

class ZipModule : public arc::ArchiverModule {
public:
  ZipModule() : ArchiverModule(false, "@", false) {}

protected:
  // Zip32j has no listing exports; the listing is the reading module's.
  arc::Listing List(const std::string& file, bool) override { return arc::ListZipDirectory(file); }

  int Execute(const arc::CommandLine& line, std::string& log) override {
    enum class Mode { Add, Delete, Sfx } mode = Mode::Add;
    arc::RewriteRequest request;
    request.format.kind = arc::WriteFormat::Kind::Zip;
    arc::CollectOptions collect;
    collect.includeHidden = false;
    for (const auto& sw : line.switches()) {
      if (sw == "-d")
        mode = Mode::Delete;
      else if (sw == "--sfx")
        mode = Mode::Sfx;
      else if (sw == "-j")
        collect.keepPaths = false;
      else if (sw == "-u")
        request.replaceOnlyNewer = true;
      else if (sw == "-S")
        collect.includeHidden = true;
      else if (sw == "-R" || sw == "-r")
        collect.recurse = true;
      else if (sw.size() == 2 && sw[1] >= '0' && sw[1] <= '9')
        request.format.level = sw[1] - '0';
      else {
        arc::AppendLogLine(log, "unknown switch " + sw);
        return ARC_ERROR_COMMAND;
      }
    }
    if (line.archive().empty())
      return ARC_ERROR_COMMAND;
    request.archive = line.archive();
    switch (mode) {
      case Mode::Sfx: return MakeSfx(line.archive(), log);
      case Mode::Delete:
        if (line.names().empty())
          return ARC_ERROR_NO_FILES;
        request.deleting = true;
        request.deletions = arc::NameFilter(line.names(), true);
        return arc::RewriteArchive(request, &progress(), log);
      case Mode::Add: break;
    }
    collect.base = line.folder();
    if (const int failed = arc::CollectAdditions(line.names(), collect, request.additions, log))
      return failed;
    return arc::RewriteArchive(request, &progress(), log);
  }

private:
  int MakeSfx(const std::string& archive, std::string& log) {
    const std::string stub = arc::SfxStubPath();
    if (stub.empty()) {
      log += "the self-extracting stub is missing\n";
      return ARC_ERROR_WRITE;
    }
    const std::string target = arc::SfxTargetPath(archive, "");
    arc::ReplacementFile output(target);
    if (!output.ok())
      return ARC_ERROR_WRITE;
    if (!arc::WriteZipWithPrefix(stub, archive, output.fd())) {
      arc::AppendLogLine(log, "cannot convert " + archive);
      return ARC_ERROR_NOT_ARCHIVE;
    }
    if (!output.Commit())
      return ARC_ERROR_WRITE;
    chmod(target.c_str(), 0755);
    if (target != archive)
      unlink(archive.c_str());
    return 0;
  }
};

ZipModule gModule;

}  // namespace

ARC_DEFINE_VERSION(Zip, gModule)
