// libcab32.so: reads cabinets with libmspack (MSZIP, LZX, Quantum, stored)
// and writes them with libgcab (MSZIP or stored; an LZX request is written
// as MSZIP, libgcab has no LZX encoder). Dialect: "-x" extract, "-t" test,
// "-a" create, "-f" make "name.exe" in the destination folder; "-j" drop
// folders, "-o" overwrite, "-n" keep existing files, "-r" recurse, "-mz"
// MSZIP, "-ml:N" LZX, "-ms" stored, "-i" no dialogs, "-q" and "-k" accepted
// without effect (the parts of a cabinet set are always followed when
// reading). "-v:N" asks for volumes of at most N kilobytes: no volume sets
// are written, so the cabinet is made as its one volume when it fits and
// refused (nothing written) when it would not.

#include <gio/gio.h>
#include <libgcab.h>
#include <mspack.h>
#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>

#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/ArchiverModule.h"
#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/Extractor.h"
#include "modules/archivers/support/FileCollector.h"
#include "modules/archivers/support/Handles.h"
#include "modules/archivers/support/ReplacementFile.h"
#include "modules/archivers/support/SfxStub.h"

namespace {

constexpr size_t kMaxCabName = 255;
// A set has at most this many parts on either side of the one opened.
constexpr int kMaxVolumes = 256;

// The file interface libmspack reads and writes through: archives are read
// from disk, extracted data goes to the Extractor instead of a file.
struct CabFile : mspack_file {
  FILE* fp = nullptr;
  arc::Extractor* sink = nullptr;
};

struct CabSystem : mspack_system {
  arc::Extractor* sink = nullptr;
};

mspack_file* SysOpen(mspack_system* self, const char* name, int mode) {
  auto* file = new CabFile;
  if (mode == MSPACK_SYS_OPEN_WRITE) {
    file->sink = static_cast<CabSystem*>(self)->sink;
    if (!file->sink) {
      delete file;
      return nullptr;
    }
    return file;
  }
  if (mode != MSPACK_SYS_OPEN_READ || !(file->fp = fopen(name, "rb"))) {
    delete file;
    return nullptr;
  }
  return file;
}
void SysClose(mspack_file* f) {
  auto* file = static_cast<CabFile*>(f);
  if (file->fp)
    fclose(file->fp);
  delete file;
}
int SysRead(mspack_file* f, void* buffer, int bytes) {
  auto* file = static_cast<CabFile*>(f);
  if (!file->fp || bytes < 0)
    return -1;
  const size_t n = fread(buffer, 1, static_cast<size_t>(bytes), file->fp);
  return ferror(file->fp) ? -1 : static_cast<int>(n);
}
int SysWrite(mspack_file* f, void* buffer, int bytes) {
  auto* file = static_cast<CabFile*>(f);
  if (!file->sink || bytes < 0)
    return -1;
  return file->sink->Write(buffer, static_cast<size_t>(bytes)) ? bytes : -1;
}
int SysSeek(mspack_file* f, off_t offset, int mode) {
  auto* file = static_cast<CabFile*>(f);
  if (!file->fp)
    return -1;
  const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
  return fseeko(file->fp, offset, whence) == 0 ? 0 : -1;
}
off_t SysTell(mspack_file* f) {
  auto* file = static_cast<CabFile*>(f);
  return file->fp ? ftello(file->fp) : 0;
}
void SysMessage(mspack_file*, const char*, ...) {}
void* SysAlloc(mspack_system*, size_t bytes) { return malloc(bytes); }
void SysFree(void* p) { free(p); }
void SysCopy(void* src, void* dest, size_t bytes) { memmove(dest, src, bytes); }

CabSystem MakeSystem(arc::Extractor* sink) {
  CabSystem system;
  system.open = SysOpen;
  system.close = SysClose;
  system.read = SysRead;
  system.write = SysWrite;
  system.seek = SysSeek;
  system.tell = SysTell;
  system.message = SysMessage;
  system.alloc = SysAlloc;
  system.free = SysFree;
  system.copy = SysCopy;
  system.null_ptr = nullptr;
  system.sink = sink;
  return system;
}

// One open cabinet and its decompressor.
class Cabinet {
public:
  Cabinet(const std::string& file, arc::Extractor* sink) : system_(MakeSystem(sink)) {
    decompressor_ = mspack_create_cab_decompressor(&system_);
    if (!decompressor_)
      return;
    cabinet_ = decompressor_->open(decompressor_, file.c_str());
    const size_t dot = file.rfind('.');
    if (!cabinet_ && dot != std::string::npos && strcasecmp(file.c_str() + dot, ".exe") == 0)
      cabinet_ = decompressor_->search(decompressor_, file.c_str());
    else if (cabinet_)
      JoinVolumes(file);
  }
  ~Cabinet() {
    if (decompressor_) {
      if (cabinet_)
        decompressor_->close(decompressor_, cabinet_);
      mspack_destroy_cab_decompressor(decompressor_);
    }
  }
  Cabinet(const Cabinet&) = delete;
  Cabinet& operator=(const Cabinet&) = delete;

  mscabd_cabinet* cabinet() const { return cabinet_; }
  // Every part of the set is as long as its header says: a cut cabinet
  // keeps its file table at the front and loses the data behind it.
  bool Whole() const {
    if (!cabinet_)
      return false;
    const mscabd_cabinet* part = cabinet_;
    while (part->prevcab)
      part = part->prevcab;
    for (; part; part = part->nextcab) {
      struct stat st {};
      if (!part->filename || stat(part->filename, &st) != 0 ||
          st.st_size < part->base_offset + static_cast<off_t>(part->length))
        return false;
    }
    return true;
  }
  int Extract(mscabd_file* file) { return decompressor_->extract(decompressor_, file, "extracted"); }

private:
  // A cabinet set continues in files named by each part, before and after
  // it; they are looked for beside the one opened, by file name alone, so
  // that any part of a set lists and extracts the whole set.
  void JoinVolumes(const std::string& file) {
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    mscabd_cabinet* first = cabinet_;
    for (int volume = 0; volume < kMaxVolumes && (first->flags & MSCAB_HDR_PREVCAB) && first->prevname; ++volume) {
      mscabd_cabinet* previous = OpenVolume(folder, first->prevname);
      if (!previous)
        break;
      if (decompressor_->prepend(decompressor_, first, previous) != MSPACK_ERR_OK) {
        decompressor_->close(decompressor_, previous);
        break;
      }
      first = previous;
    }
    mscabd_cabinet* last = cabinet_;
    for (int volume = 0; volume < kMaxVolumes && (last->flags & MSCAB_HDR_NEXTCAB) && last->nextname; ++volume) {
      mscabd_cabinet* next = OpenVolume(folder, last->nextname);
      if (!next)
        return;
      if (decompressor_->append(decompressor_, last, next) != MSPACK_ERR_OK) {
        decompressor_->close(decompressor_, next);
        return;
      }
      last = next;
    }
  }

  mscabd_cabinet* OpenVolume(const std::string& folder, const char* name) {
    const std::string path = FindVolume(folder, name);
    if (path.empty())
      return nullptr;
    volumeNames_.push_back(path);
    return decompressor_->open(decompressor_, volumeNames_.back().c_str());
  }

  static std::string FindVolume(const std::string& folder, const char* name) {
    const std::string wanted = name;
    if (wanted.empty() || wanted.find_first_of("/\\") != std::string::npos || wanted == "." || wanted == "..")
      return {};
    DIR* dir = opendir(folder.c_str());
    if (!dir)
      return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, wanted.c_str()) == 0) {
        found = folder + "/" + entry->d_name;
        break;
      }
    }
    closedir(dir);
    return found;
  }

  std::list<std::string> volumeNames_;  // libmspack keeps the name pointers
  CabSystem system_;
  mscab_decompressor* decompressor_ = nullptr;
  mscabd_cabinet* cabinet_ = nullptr;
};

// "-v:N": N kilobytes, a decimal number from 1 up.
bool ParseVolumeSize(const std::string& digits, uint64_t& bytes) {
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  bytes = std::stoull(digits) * 1024;
  return bytes > 0;
}

arc::ArchiveEntry EntryOf(const mscabd_file* f) {
  arc::ArchiveEntry entry;
  const std::string raw = f->filename ? f->filename : "";
  // A name marked as UTF-8 that is not (overlong forms hide separators) is
  // read like an unmarked one.
  entry.path = (f->attribs & MSCAB_ATTRIB_UTF_NAME) && arc::IsValidUtf8(raw) ? raw : arc::LegacyNameToSystem(raw);
  // The path keeps the cabinet's own '\\' separators, as listings show them.
  entry.size = f->length;
  entry.compressedSize = f->length;
  struct tm local {};
  local.tm_year = f->date_y - 1900;
  local.tm_mon = f->date_m - 1;
  local.tm_mday = f->date_d;
  local.tm_hour = f->time_h;
  local.tm_min = f->time_m;
  local.tm_sec = f->time_s;
  local.tm_isdst = -1;
  entry.modified = mktime(&local);
  entry.attributes =
      f->attribs & (ARC_ATTRIBUTE_READONLY | ARC_ATTRIBUTE_HIDDEN | ARC_ATTRIBUTE_SYSTEM | ARC_ATTRIBUTE_ARCHIVE);
  switch (f->folder ? (f->folder->comp_type & 0x0f) : -1) {
    case MSCAB_COMP_NONE: entry.method = "stored"; break;
    case MSCAB_COMP_MSZIP: entry.method = "mszip"; break;
    case MSCAB_COMP_QUANTUM: entry.method = "quantum"; break;
    case MSCAB_COMP_LZX: entry.method = "lzx"; break;
    default: entry.method = "unknown"; break;
  }
  return entry;
}

struct WriteContext {
  arc::Progress* progress;
  GCancellable* cancellable;
};

gboolean OnFileWritten(GCabFile* file, gpointer data) {
  auto* context = static_cast<WriteContext*>(data);
  const char* name = gcab_file_get_name(file);
  if (!context->progress->Report(ARC_STATE_BEGIN, gcab_file_get_size(file), 0, name ? name : "", name ? name : ""))
    g_cancellable_cancel(context->cancellable);
  return TRUE;
}

class CabModule : public arc::ArchiverModule {
public:
  CabModule() : ArchiverModule(false, "@", false) {}

protected:
  arc::Listing List(const std::string& file, bool) override {
    arc::Listing listing;
    Cabinet cab(file, nullptr);
    if (!cab.cabinet())
      return listing;
    for (const mscabd_file* f = cab.cabinet()->files; f; f = f->next)
      listing.entries.push_back(EntryOf(f));
    listing.complete = cab.Whole();
    return listing;
  }

  int Execute(const arc::CommandLine& line, std::string& log) override {
    enum class Mode { None, Extract, Test, Create, Sfx } mode = Mode::None;
    arc::ExtractOptions options;
    options.overwrite = arc::Overwrite::Never;
    arc::CollectOptions collect;
    collect.folderEntries = false;
    int compression = GCAB_COMPRESSION_MSZIP;
    uint64_t volumeBytes = 0;  // none asked for
    for (const auto& sw : line.switches()) {
      if (sw == "-x")
        mode = Mode::Extract;
      else if (sw == "-t")
        mode = Mode::Test;
      else if (sw == "-a")
        mode = Mode::Create;
      else if (sw == "-f")
        mode = Mode::Sfx;
      else if (sw == "-j")
        options.keepPaths = false;
      else if (sw == "-o")
        options.overwrite = arc::Overwrite::Always;
      else if (sw == "-n")
        options.overwrite = arc::Overwrite::Never;
      else if (sw == "-r")
        collect.recurse = true;
      else if (sw == "-mz")
        compression = GCAB_COMPRESSION_MSZIP;
      else if (sw == "-ms")
        compression = GCAB_COMPRESSION_NONE;
      else if (sw.compare(0, 4, "-ml:") == 0 || sw == "-ml") {
        log += "LZX is written as MSZIP\n";
        compression = GCAB_COMPRESSION_MSZIP;
      } else if (sw == "-i" || sw == "-q" || sw == "-k")
        continue;
      else if (sw.compare(0, 3, "-v:") == 0) {
        if (!ParseVolumeSize(sw.substr(3), volumeBytes)) {
          arc::AppendLogLine(log, "bad volume size " + sw);
          return ARC_ERROR_COMMAND;
        }
      } else {
        arc::AppendLogLine(log, "unknown switch " + sw);
        return ARC_ERROR_COMMAND;
      }
    }
    if (line.archive().empty() || mode == Mode::None)
      return ARC_ERROR_COMMAND;
    switch (mode) {
      case Mode::Extract:
      case Mode::Test: {
        options.testOnly = mode == Mode::Test;
        options.destination = line.folder().empty() ? "." : line.folder();
        options.filter = arc::NameFilter(line.names(), false);
        return Extract(line.archive(), std::move(options), log);
      }
      case Mode::Create: collect.base = line.folder(); return Create(line, collect, compression, volumeBytes, log);
      case Mode::Sfx: {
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
      case Mode::None: break;
    }
    return ARC_ERROR_COMMAND;
  }

private:
  int Extract(const std::string& archive, arc::ExtractOptions options, std::string& log) {
    arc::Extractor extractor(std::move(options), &progress());
    if (!extractor.DestinationExists())
      return ARC_ERROR_FOLDER;
    Cabinet cab(archive, &extractor);
    if (!cab.cabinet())
      return ARC_ERROR_NOT_ARCHIVE;
    for (mscabd_file* f = cab.cabinet()->files; f; f = f->next) {
      if (!extractor.Begin(EntryOf(f))) {
        if (extractor.Cancelled())
          break;
        continue;
      }
      const int error = cab.Extract(f);
      // A refused write has been reported by the extractor with its cause.
      if (error != MSPACK_ERR_OK && error != MSPACK_ERR_WRITE)
        extractor.Note("cannot decode " + std::string(f->filename ? f->filename : ""));
      extractor.End(error == MSPACK_ERR_OK);
      if (extractor.Cancelled())
        break;
    }
    log += extractor.log();
    return extractor.Result();
  }

  int Create(const arc::CommandLine& line, const arc::CollectOptions& collect, int compression, uint64_t volumeBytes,
             std::string& log) {
    std::vector<arc::SourceFile> files;
    if (const int failed = arc::CollectAdditions(line.names(), collect, files, log))
      return failed;
    // The format holds names of up to 255 bytes; libgcab would write a
    // cabinet that no reader opens.
    for (const auto& file : files) {
      if (file.storedName.size() > kMaxCabName) {
        arc::AppendLogLine(log, "name too long for a cabinet (255 bytes at most): " + file.storedName);
        return ARC_ERROR_WRITE;
      }
    }
    arc::GObjectPtr<GCabCabinet> cabinet(gcab_cabinet_new());
    arc::GObjectPtr<GCabFolder> folder(gcab_folder_new(compression));
    arc::GErrorHolder error;
    for (const auto& file : files) {
      if (!progress().Report(ARC_STATE_ANNOUNCE, file.info.st_size, 0, file.diskPath, file.storedName))
        return ARC_ERROR_CANCELLED;
      std::string stored = file.storedName;
      for (char& c : stored)
        if (c == '/')
          c = '\\';
      arc::GObjectPtr<GFile> source(g_file_new_for_path(file.diskPath.c_str()));
      arc::GObjectPtr<GCabFile> entry(gcab_file_new_with_file(stored.c_str(), source.get()));
      GDateTime* time = g_date_time_new_from_unix_local(file.info.st_mtime);
      gcab_file_set_date_time(entry.get(), time);
      g_date_time_unref(time);
      if (!gcab_folder_add_file(folder.get(), entry.get(), FALSE, nullptr, error.out())) {
        arc::AppendLogLine(log, file.storedName + ": " + error.message("cannot add"));
        return ARC_ERROR_WRITE;
      }
      // Set after adding: libgcab fills in its own attributes when it adds.
      arc::ArchiveEntry described;
      described.path = file.storedName;
      described.unixMode = file.info.st_mode & 07777;
      gcab_file_set_attributes(entry.get(), arc::DefaultAttributes(described));
    }
    if (!gcab_cabinet_add_folder(cabinet.get(), folder.get(), error.out())) {
      arc::AppendLogLine(log, error.message("cannot add"));
      return ARC_ERROR_WRITE;
    }
    arc::ReplacementFile output(line.archive());
    if (!output.ok())
      return ARC_ERROR_WRITE;
    // libgcab seeks back to fill in the header, so it writes through GIO.
    arc::GObjectPtr<GFile> target(g_file_new_for_path(output.path().c_str()));
    arc::GObjectPtr<GFileIOStream> io(g_file_open_readwrite(target.get(), nullptr, error.out()));
    if (!io) {
      arc::AppendLogLine(log, error.message("cannot write the cabinet"));
      return ARC_ERROR_WRITE;
    }
    GOutputStream* stream = g_io_stream_get_output_stream(G_IO_STREAM(io.get()));
    arc::GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    WriteContext context{&progress(), cancellable.get()};
    const gboolean written =
        gcab_cabinet_write_simple(cabinet.get(), stream, OnFileWritten, &context, cancellable.get(), error.out());
    if (g_cancellable_is_cancelled(cancellable.get()))
      return ARC_ERROR_CANCELLED;
    if (!written) {
      arc::AppendLogLine(log, error.message("cannot write the cabinet"));
      return ARC_ERROR_WRITE;
    }
    if (!g_io_stream_close(G_IO_STREAM(io.get()), nullptr, error.out())) {
      arc::AppendLogLine(log, error.message("cannot write the cabinet"));
      return ARC_ERROR_WRITE;
    }
    // Only a cabinet that reads back with every file replaces the old one.
    if (List(output.path(), false).Count() != files.size()) {
      arc::AppendLogLine(log, "the written cabinet does not read back: " + line.archive());
      return ARC_ERROR_WRITE;
    }
    struct stat made {};
    if (volumeBytes > 0 && (stat(output.path().c_str(), &made) != 0 || uint64_t(made.st_size) > volumeBytes)) {
      arc::AppendLogLine(log, "the cabinet is larger than one volume of " + std::to_string(volumeBytes / 1024) +
                                  " KB; volume sets are not written");
      return ARC_ERROR_WRITE;
    }
    return output.Commit() ? 0 : ARC_ERROR_WRITE;
  }
};

CabModule gModule;

}  // namespace

ARC_DEFINE_VERSION(Cab, gModule)
ARC_DEFINE_LISTING(Cab, gModule)
ARC_DEFINE_ATTRIBUTE(Cab, gModule)
