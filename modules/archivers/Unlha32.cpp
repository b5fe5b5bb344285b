// libUnlha32.so: LZH archives. Listing reads the headers (levels 0 to 3),
// extraction and tests decode with liblhasa (lh0-lh7, lh1, lz4/lz5/lzs, pm
// and more) and check each CRC-16; adding, updating and deleting go through
// our LZH writer (lh0/lh5/lh6/lh7, level-2 headers; lh1 requests are
// written as lh5), which replaces the archive only when all went well.
// Dialect: command word "e"/"x" extract, "t" test, "a"/"u" add, "d"
// delete, "s" make "name.exe" in the destination folder; "-x1" keep
// folders, "-c1" overwrite or replace whatever the time, "-a1" hidden
// files too, "-p" match whole paths, "-jm0".."-jm4" method, "-r1"/"-r2"
// recurse, "-t1" archive time = newest entry; "-+", "-jf", "-jy", "-jc",
// "-l", "-n", "-gp", "-ji", "-jw", "-gw" are accepted without effect.

extern "C" {
#include <lhasa.h>
}
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>

#include "modules/archivers/lzh/Crc16.h"
#include "modules/archivers/lzh/LzhArchiveBuilder.h"
#include "modules/archivers/lzh/LzhArchiveIndex.h"
#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/PositionedReader.h"
#include "modules/archivers/support/ArchiverModule.h"
#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/Extractor.h"
#include "modules/archivers/support/FileCollector.h"
#include "modules/archivers/support/SafePath.h"
#include "modules/archivers/support/SfxStub.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

arc::ArchiveEntry EntryOf(const lzh::LzhEntry& e) {
  arc::ArchiveEntry entry;
  entry.path = arc::NormalizeEntryName(arc::LegacyNameToSystem(e.path));
  entry.isDirectory = e.IsFolder();
  // Unix archivers store a link as a folder entry named "link|target".
  const auto bar = entry.path.find('|');
  if (entry.isDirectory && bar != std::string::npos) {
    entry.linkTarget = entry.path.substr(bar + 1);
    entry.path.erase(bar);
    entry.isDirectory = false;
    entry.isSymlink = true;
  }
  entry.size = e.originalSize;
  entry.compressedSize = e.compressedSize;
  entry.crc = e.crc;
  entry.osType = e.osId;
  entry.modified = static_cast<time_t>(e.modifiedTime);
  entry.unixMode = e.unixMode & 07777;
  entry.method = e.method;
  const uint32_t dos =
      e.attributes & (ARC_ATTRIBUTE_READONLY | ARC_ATTRIBUTE_HIDDEN | ARC_ATTRIBUTE_SYSTEM | ARC_ATTRIBUTE_ARCHIVE);
  entry.attributes = dos ? dos : arc::DefaultAttributes(entry);
  if (entry.isDirectory)
    entry.attributes = (entry.attributes & ~ARC_ATTRIBUTE_ARCHIVE) | ARC_ATTRIBUTE_DIRECTORY;
  return entry;
}

// liblhasa's reader over one archive file. It reads through a window of
// the file and skips data by moving its position: through stdio each entry
// cost several seeks, which made listing large archives slow.
class LhaArchive {
public:
  explicit LhaArchive(const std::string& file) : file_(file) {
    if (file_.ok())
      stream_ = lha_input_stream_new(&kStreamType, this);
    if (stream_)
      reader_ = lha_reader_new(stream_);
    if (reader_)
      lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
  }
  ~LhaArchive() {
    if (reader_)
      lha_reader_free(reader_);
    if (stream_)
      lha_input_stream_free(stream_);
  }
  LhaArchive(const LhaArchive&) = delete;
  LhaArchive& operator=(const LhaArchive&) = delete;
  LHAReader* reader() const { return reader_; }

private:
  static int Read(void* self, void* buffer, size_t length) {
    auto* archive = static_cast<LhaArchive*>(self);
    const ssize_t n = archive->file_.ReadSome(archive->position_, buffer, length);
    if (n > 0)
      archive->position_ += static_cast<uint64_t>(n);
    return n < 0 ? -1 : static_cast<int>(n);
  }
  static int Skip(void* self, size_t bytes) {
    auto* archive = static_cast<LhaArchive*>(self);
    // Past the end, as a seek there: the next read finds nothing.
    archive->position_ += bytes;
    return 1;
  }
  static void Close(void*) {}
  static constexpr LHAInputStreamType kStreamType = {Read, Skip, Close};

  arc::PositionedReader file_;
  uint64_t position_ = 0;
  LHAInputStream* stream_ = nullptr;
  LHAReader* reader_ = nullptr;
};

arc::ArchiveEntry EntryOf(const LHAFileHeader* h) {
  arc::ArchiveEntry entry;
  std::string raw = h->path ? h->path : "";
  if (h->filename)
    raw += h->filename;
  entry.path = arc::NormalizeEntryName(arc::LegacyNameToSystem(raw));
  const bool folderMethod = std::strncmp(h->compress_method, LHA_COMPRESS_TYPE_DIR, 5) == 0;
  entry.isSymlink = h->symlink_target != nullptr;
  if (entry.isSymlink)
    entry.linkTarget = h->symlink_target;
  entry.isDirectory = folderMethod && !entry.isSymlink;
  entry.size = h->length;
  entry.compressedSize = h->compressed_length;
  entry.crc = h->crc;
  entry.modified = h->timestamp;
  if (LHA_FILE_HAVE_EXTRA(h, LHA_FILE_UNIX_PERMS))
    entry.unixMode = h->unix_perms & 07777;
  entry.method.assign(h->compress_method, strnlen(h->compress_method, 5));
  // The MS-DOS attribute byte sits at offset 19 of every header level.
  const uint32_t dos = h->raw_data && h->raw_data_len > 19 ? (h->raw_data[19] & 0x27) : 0;
  entry.attributes = dos ? dos : arc::DefaultAttributes(entry);
  if (entry.isDirectory)
    entry.attributes = (entry.attributes & ~ARC_ATTRIBUTE_ARCHIVE) | ARC_ATTRIBUTE_DIRECTORY;
  return entry;
}

class UnlhaModule : public arc::ArchiverModule {
public:
  UnlhaModule() : ArchiverModule(true, "@", false) {}

protected:
  // Entries as their headers store them: liblhasa lower-cases MS-DOS names,
  // strips "../" and reads level-0 times after 2038 as negative. The archive
  // is complete only when liblhasa, which extracts, reads every header too.
  arc::Listing List(const std::string& file, bool) override {
    arc::Listing listing = ListHeaders(file);
    LhaArchive archive(file);
    size_t read = 0;
    if (archive.reader())
      while (lha_reader_next_file(archive.reader()))
        ++read;
    listing.complete = listing.complete && read == listing.entries.size();
    return listing;
  }

  int Execute(const arc::CommandLine& line, std::string& log) override {
    Switches s;
    if (!Parse(line, s, log))
      return ARC_ERROR_COMMAND;
    const std::string& command = line.command();
    if (line.archive().empty())
      return ARC_ERROR_COMMAND;
    if (command == "e" || command == "x" || command == "t")
      return Extract(line, s, command == "t", command == "x", log);
    if (command == "a" || command == "u")
      return Add(line, s, log);
    if (command == "d")
      return Delete(line, s, log);
    if (command == "s")
      return MakeSfx(line, log);
    arc::AppendLogLine(log, "unknown command " + command);
    return ARC_ERROR_COMMAND;
  }

private:
  // The entries exactly as their headers store them.
  static arc::Listing ListHeaders(const std::string& file) {
    arc::Listing listing;
    std::vector<lzh::LzhEntry> entries;
    const arc::Outcome result = lzh::LzhArchiveIndex::Read(file, entries);
    for (const auto& e : entries)
      listing.entries.push_back(EntryOf(e));
    listing.complete = result.Ok();
    return listing;
  }

  struct Switches {
    int folders = -1;  // -x0/-x1; -1: the command's default
    bool always = false;
    bool hidden = false;
    bool fullPath = false;
    bool recurse = false;
    bool adjustTime = false;
    lzh::LzhMethod method = lzh::LzhMethod::Lh5;
  };

  static bool Parse(const arc::CommandLine& line, Switches& s, std::string& log) {
    for (const auto& sw : line.switches()) {
      if (sw == "-x1" || sw == "-x")
        s.folders = 1;
      else if (sw == "-x0")
        s.folders = 0;
      else if (sw == "-c1" || sw == "-c")
        s.always = true;
      else if (sw == "-c0")
        s.always = false;
      else if (sw == "-a1" || sw == "-a")
        s.hidden = true;
      else if (sw == "-a0")
        s.hidden = false;
      else if (sw == "-p" || sw == "-p1")
        s.fullPath = true;
      else if (sw == "-r1" || sw == "-r2" || sw == "-r")
        s.recurse = true;
      else if (sw == "-t1")
        s.adjustTime = true;
      else if (sw.size() == 4 && StartsWith(sw, "-jm") && sw[3] >= '0' && sw[3] <= '4') {
        static const lzh::LzhMethod methods[] = {lzh::LzhMethod::Lh0, lzh::LzhMethod::Lh1, lzh::LzhMethod::Lh5,
                                                 lzh::LzhMethod::Lh6, lzh::LzhMethod::Lh7};
        s.method = methods[sw[3] - '0'];
      } else if (sw == "-+" || StartsWith(sw, "-jf") || StartsWith(sw, "-jy") || StartsWith(sw, "-jc") ||
                 StartsWith(sw, "-l") || StartsWith(sw, "-n") || StartsWith(sw, "-gp") || StartsWith(sw, "-ji") ||
                 StartsWith(sw, "-jw") || StartsWith(sw, "-gw"))
        continue;
      else {
        arc::AppendLogLine(log, "unknown switch " + sw);
        return false;
      }
    }
    return true;
  }

  int Extract(const arc::CommandLine& line, const Switches& s, bool test, bool xCommand, std::string& log) {
    arc::ExtractOptions options;
    options.testOnly = test;
    options.keepPaths = s.folders == -1 ? xCommand : s.folders == 1;
    options.overwrite = s.always ? arc::Overwrite::Always : arc::Overwrite::IfNewer;
    options.includeHidden = s.hidden || test;
    options.destination = line.folder().empty() ? "." : line.folder();
    options.filter = arc::NameFilter(line.names(), s.fullPath);
    arc::Extractor extractor(std::move(options), &progress());
    if (!extractor.DestinationExists())
      return ARC_ERROR_FOLDER;
    if (access(line.archive().c_str(), R_OK) != 0)
      return ARC_ERROR_NOT_ARCHIVE;
    LhaArchive archive(line.archive());
    if (!archive.reader())
      return ARC_ERROR_NOT_ARCHIVE;
    // Names as the listing shows them, as stored: liblhasa quietly cleans
    // them ("../x" becomes "x"), and unsafe entries must be refused and reported.
    const arc::Listing stored = ListHeaders(line.archive());
    std::vector<uint8_t> buffer(64 * 1024);
    size_t entries = 0;
    std::unique_ptr<LhaArchive> checker;
    size_t checked = 0;
    while (LHAFileHeader* header = lha_reader_next_file(archive.reader())) {
      arc::ArchiveEntry entry = EntryOf(header);
      if (entries < stored.entries.size() && stored.entries[entries].compressedSize == entry.compressedSize &&
          stored.entries[entries].size == entry.size)
        entry.path = stored.entries[entries].path;
      ++entries;
      if (!extractor.Begin(entry)) {
        if (extractor.Cancelled())
          break;
        continue;
      }
      uint16_t crc = 0;
      uint64_t total = 0;
      bool written = true;
      while (true) {
        const size_t n = lha_reader_read(archive.reader(), buffer.data(), buffer.size());
        if (n == 0)
          break;
        crc = lzh::Crc16::Update(crc, buffer.data(), n);
        total += n;
        if (!extractor.Write(buffer.data(), n)) {
          written = false;  // the extractor has said why
          break;
        }
      }
      bool ok = written;
      // MacLHA stores a MacBinary stream (header, data fork, padding), which
      // size and CRC count; liblhasa hands out the data fork alone, so the
      // whole stream is checked by a second reader.
      const bool macBinary = header->os_type == LHA_OS_TYPE_MACOS;
      if (ok && macBinary) {
        if (!checker)
          checker = std::make_unique<LhaArchive>(line.archive());
        LHAFileHeader* same = nullptr;
        while (checker->reader() && checked < entries && (same = lha_reader_next_file(checker->reader())))
          ++checked;
        ok = same && checked == entries && lha_reader_check(checker->reader(), nullptr, nullptr);
      } else if (ok) {
        ok = total == header->length && crc == header->crc;
      }
      if (written && !ok)
        extractor.Note("CRC or size mismatch: " + entry.path);
      extractor.End(ok);
      if (extractor.Cancelled())
        break;
    }
    // The reader stops at the first header it cannot read; compare with the
    // header walk to tell the end of the archive from a broken header.
    if (!extractor.Cancelled()) {
      if (!stored.complete || entries < stored.entries.size()) {
        extractor.Note("broken header in " + line.archive());
        extractor.Fail(ARC_ERROR_BROKEN);
      }
    }
    log += extractor.log();
    return extractor.Result();
  }

  int Add(const arc::CommandLine& line, const Switches& s, std::string& log) {
    arc::CollectOptions collect;
    collect.base = line.folder();
    collect.keepPaths = s.folders == 1;
    collect.recurse = s.recurse;
    collect.includeHidden = s.hidden;
    std::vector<arc::SourceFile> files;
    if (const int failed = arc::CollectAdditions(line.names(), collect, files, log))
      return failed;
    lzh::LzhOptions options;
    options.method = s.method;
    options.replaceOnlyNewer = !s.always;
    options.adjustArchiveTime = s.adjustTime;
    options.includeHidden = s.hidden;
    if (s.method == lzh::LzhMethod::Lh1)
      log += "lh1 is written as lh5\n";
    lzh::LzhArchiveBuilder builder(line.archive(), options);
    for (const auto& file : files) {
      if (!progress().Report(ARC_STATE_ANNOUNCE, file.info.st_size, 0, file.diskPath, file.storedName))
        return ARC_ERROR_CANCELLED;
      builder.Add(file.diskPath, file.storedName);
    }
    return Commit(builder, log);
  }

  int Delete(const arc::CommandLine& line, const Switches& s, std::string& log) {
    if (line.names().empty())
      return ARC_ERROR_NO_FILES;
    const arc::Listing listing = List(line.archive(), false);
    if (!listing.complete)
      return ARC_ERROR_NOT_ARCHIVE;
    // Names are matched as listed; the writer is told them as stored.
    const arc::NameFilter filter(line.names(), true);
    lzh::LzhOptions options;
    options.adjustArchiveTime = s.adjustTime;
    lzh::LzhArchiveBuilder builder(line.archive(), options);
    std::vector<lzh::LzhEntry> raw;
    lzh::LzhArchiveIndex::Read(line.archive(), raw);
    int matched = 0;
    for (size_t i = 0; i < raw.size() && i < listing.entries.size(); ++i) {
      if (!filter.Matches(listing.entries[i].path))
        continue;
      builder.Delete(raw[i].path);
      ++matched;
    }
    if (matched == 0) {
      log += "no entry matched the names to delete\n";
      return ARC_ERROR_NO_FILES;
    }
    return Commit(builder, log);
  }

  int Commit(lzh::LzhArchiveBuilder& builder, std::string& log) {
    std::string current;
    const arc::Outcome result = builder.Commit([&](const std::string& stored, uint64_t done, uint64_t total) {
      if (stored.empty())
        return true;
      const unsigned state = stored != current ? ARC_STATE_BEGIN : ARC_STATE_PROGRESS;
      current = stored;
      return progress().Report(state, total, done, stored, stored);
    });
    if (!result.message.empty())
      arc::AppendLogLine(log, result.message);
    switch (result.status) {
      case arc::Status::Ok: return 0;
      case arc::Status::Cancelled: return ARC_ERROR_CANCELLED;
      case arc::Status::ReadError: return ARC_ERROR_NO_FILES;
      case arc::Status::WriteError: return ARC_ERROR_WRITE;
      case arc::Status::NotArchive:
      case arc::Status::BrokenHeader:
      case arc::Status::BrokenData:
      case arc::Status::CrcMismatch: return ARC_ERROR_BROKEN;
      case arc::Status::Unsupported: return ARC_ERROR_COMMAND;
      case arc::Status::NotFound: return ARC_ERROR_NO_FILES;
      case arc::Status::TooLarge: return ARC_ERROR_WRITE;
      case arc::Status::InvalidArgument: return ARC_ERROR_COMMAND;
    }
    return ARC_ERROR_WRITE;
  }

  int MakeSfx(const arc::CommandLine& line, std::string& log) {
    if (line.folder().empty() || access(line.folder().c_str(), F_OK) != 0)
      return ARC_ERROR_FOLDER;
    if (!List(line.archive(), false).complete)
      return ARC_ERROR_NOT_ARCHIVE;
    const std::string stub = arc::SfxStubPath();
    if (stub.empty()) {
      log += "the self-extracting stub is missing\n";
      return ARC_ERROR_WRITE;
    }
    return arc::WriteSelfExtracting(stub, line.archive(), arc::SfxTargetPath(line.archive(), line.folder()));
  }
};

UnlhaModule gModule;

}  // namespace

ARC_DEFINE_VERSION(Unlha, gModule)
ARC_DEFINE_CURSOR(Unlha, gModule)
ARC_DEFINE_LISTING(Unlha, gModule)
ARC_DEFINE_ATTRIBUTE(Unlha, gModule)
