// libUnarj32j.so: lists, extracts and tests ARJ archives (methods 0 to 4)
// through our ARJ reader. Dialect: command word "x" extract with folders,
// "e" without, "t" test; "-hj" drop folders, "-u" replace only older
// files (no switch: overwrite), "-a" leave hidden and system files out,
// "-p" match whole paths, "-i", "-+" and "-jyc" accepted without effect.
// Response files start with "!".

#include <unistd.h>

#include "modules/archivers/arj/ArjReader.h"
#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/ArchiverModule.h"
#include "modules/archivers/support/Extractor.h"

namespace {

// List and Execute both convert entries here, so a listing and an extraction work from the same
// path, times and attributes.
arc::ArchiveEntry EntryOf(const arj::ArjEntry& e) {
  arc::ArchiveEntry entry;
  entry.path = arc::NormalizeEntryName(e.name);
  entry.isDirectory = e.IsFolder();
  entry.size = e.originalSize;
  entry.compressedSize = e.compressedSize;
  entry.crc = e.crc32;
  entry.osType = e.hostOs;
  entry.modified = static_cast<time_t>(e.ModifiedTime());
  if (!e.HasUnixTime()) {
    // The packed stamp holds the date in its high 16 bits and the time in its low 16: 0x58214A00
    // gives dosDate 0x5821 and dosTime 0x4A00.
    entry.hasDosTime = true;
    entry.dosDate = static_cast<uint16_t>(e.timeStamp >> 16);
    entry.dosTime = static_cast<uint16_t>(e.timeStamp & 0xffff);
  }
  entry.method = e.IsFolder() ? "folder" : "method" + std::to_string(e.method);
  // From Unix hosts the attribute word is the file mode.
  if (e.HasUnixTime())
    entry.unixMode = e.attributes & 07777;
  // Mode bits from a Unix host must not be read as DOS flags, so such entries start from 0 and
  // take the defaults below.
  const uint32_t dos = e.HasUnixTime() ? 0
                                       : e.attributes & (ARC_ATTRIBUTE_READONLY | ARC_ATTRIBUTE_HIDDEN |
                                                         ARC_ATTRIBUTE_SYSTEM | ARC_ATTRIBUTE_ARCHIVE);
  // DefaultAttributes receives the entry as filled so far, so this stays after the path, folder
  // flag and mode.
  entry.attributes = dos ? dos : arc::DefaultAttributes(entry);
  // Applies to stored and default attributes alike: hidden plus archive becomes hidden plus
  // directory.
  if (entry.isDirectory)
    entry.attributes = (entry.attributes & ~ARC_ATTRIBUTE_ARCHIVE) | ARC_ATTRIBUTE_DIRECTORY;
  return entry;
}

bool Listed(const arj::ArjEntry& e) {
  return e.fileType != arj::ArjFileType::VolumeLabel && e.fileType != arj::ArjFileType::ChapterLabel;
}

class UnarjModule : public arc::ArchiverModule {
public:
  UnarjModule() : ArchiverModule(true, "!", false) {}

protected:
  arc::Listing List(const std::string& file, bool) override {
    arc::Listing listing;
    arj::ArjReader reader;
    const arc::Outcome result = reader.Open(file);
    // Entries are copied even when Open failed; a damaged archive then lists what was read, with
    // complete set to false.
    for (const auto& e : reader.Entries())
      if (Listed(e))
        listing.entries.push_back(EntryOf(e));
    listing.complete = result.Ok();
    return listing;
  }

  // Command, switches, archive name and destination are checked in that order before the archive
  // is opened, and the first failure sets the return code. After that, problems with single
  // entries are gathered in the extractor, whose Result is returned.
  int Execute(const arc::CommandLine& line, std::string& log) override {
    const std::string& command = line.command();
    if (command != "x" && command != "e" && command != "t") {
      arc::AppendLogLine(log, "unknown command " + command);
      return ARC_ERROR_COMMAND;
    }
    arc::ExtractOptions options;
    options.keepPaths = command != "e";
    options.testOnly = command == "t";
    bool fullPath = false;
    for (const auto& sw : line.switches()) {
      if (sw == "-hj")
        options.keepPaths = false;
      else if (sw == "-u")
        options.overwrite = arc::Overwrite::IfNewer;
      else if (sw == "-a")
        options.includeHidden = false;
      else if (sw == "-p")
        fullPath = true;
      else if (sw == "-i" || sw == "-+" || sw == "-jyc")
        continue;
      else {
        arc::AppendLogLine(log, "unknown switch " + sw);
        return ARC_ERROR_COMMAND;
      }
    }
    if (line.archive().empty())
      return ARC_ERROR_COMMAND;
    // Must follow the switch loop: "t" with "-a" still tests hidden entries.
    if (options.testOnly)
      options.includeHidden = true;
    options.destination = line.folder().empty() ? "." : line.folder();
    options.filter = arc::NameFilter(line.names(), fullPath);
    // The options are moved away here, so every field has to be set before this line.
    arc::Extractor extractor(std::move(options), &progress());
    if (!extractor.DestinationExists())
      return ARC_ERROR_FOLDER;
    arj::ArjReader reader;
    const arc::Outcome opened = reader.Open(line.archive());
    // Only a failed open without entries ends here. If some were read, they are processed first
    // and the failure is reported after the loop.
    if (!opened.Ok() && reader.Entries().empty()) {
      arc::AppendLogLine(log, opened.message);
      return ARC_ERROR_NOT_ARCHIVE;
    }
    for (const auto& e : reader.Entries()) {
      // Labels never reach Begin. When Begin declines an entry, the loop skips it without calling
      // End, unless the user cancelled.
      if (!Listed(e) || !extractor.Begin(EntryOf(e))) {
        if (extractor.Cancelled())
          break;
        continue;
      }
      const arc::Outcome result =
          reader.Extract(e, [&](const uint8_t* data, size_t size) { return extractor.Write(data, size); });
      // A refused write has been reported by the extractor with its cause.
      if (!result.Ok() && result.status != arc::Status::WriteError)
        extractor.Note(result.message);
      if (result.status == arc::Status::Unsupported)
        extractor.Fail(ARC_ERROR_BROKEN);
      // Each entry that Begin accepted gets its End, also after a failed extraction.
      extractor.End(result.Ok());
      if (extractor.Cancelled())
        break;
    }
    if (!opened.Ok()) {
      extractor.Note(opened.message);
      extractor.Fail(ARC_ERROR_BROKEN);
    }
    log += extractor.log();
    return extractor.Result();
  }
};

UnarjModule gModule;

}  // namespace

ARC_DEFINE_VERSION(Unarj, gModule)
ARC_DEFINE_CURSOR(Unarj, gModule)
ARC_DEFINE_LISTING(Unarj, gModule)
