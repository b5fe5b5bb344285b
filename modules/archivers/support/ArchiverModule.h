#pragma once
// What every archiver module shares: the running flag, the cursor mode, the
// progress callback, listing handles for OpenArchive/FindFirst/FindNext, the
// command export's frame (parse, run, log into the caller's buffer) and the
// macros that define the C exports. A module derives from it and supplies its
// version, its listing and its commands.
// The exports are called from one thread at a time; GetRunning may be asked
// from another and reads an atomic flag.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "modules/archivers/ArchiverApi.h"
#include "modules/archivers/support/ArchiveEntry.h"
#include "modules/archivers/support/CommandLine.h"
#include "modules/archivers/support/NameFilter.h"
#include "modules/archivers/support/Progress.h"

namespace arc {

// One pass over a source's entries, in order.
class EntryWalk {
public:
  virtual ~EntryWalk() = default;
  // Decodes the next entry into entry; false once none is left or the
  // archive can no longer be read as it was when listed.
  virtual bool Next(ArchiveEntry& entry) = 0;
};

// Entries a reader decodes only as they are walked, so that a large
// directory is held neither as entry values nor as its bytes.
class EntrySource {
public:
  virtual ~EntrySource() = default;
  virtual size_t Count() const = 0;
  // Each walk reads on its own; may throw std::bad_alloc.
  virtual std::unique_ptr<EntryWalk> Walk() const = 0;
};

// What a listing found: the entries read before any error (as values, or
// from a source), and whether the whole archive was read cleanly.
struct Listing {
  std::vector<ArchiveEntry> entries;
  std::shared_ptr<const EntrySource> source;  // when set, it holds the entries
  bool complete = false;

  size_t Count() const { return source ? source->Count() : entries.size(); }
};

// The version every module of this release answers, times 100.
constexpr uint16_t kModuleVersion = 100;

class ArchiverModule {
public:
  // commandWord: the dialect starts with a command word ("e", "x" ...);
  // responseMarkers: the characters that introduce a response file;
  // invertedCancel: the progress callback answers nonzero to cancel.
  ArchiverModule(bool commandWord, std::string responseMarkers, bool invertedCancel);
  virtual ~ArchiverModule();

  uint16_t Version() const { return kModuleVersion; }
  int Running() const { return running_.load() ? 1 : 0; }
  int CursorMode() const { return cursorMode_; }
  int SetCursorMode(int mode);

  int Command(HWND window, const char* line, char* output, uint32_t outputSize);
  int CheckArchive(const char* file, int mode);
  int FileCount(const char* file);
  int SetOwnerWindow(HWND window, TArcCallback callback);
  int KillOwnerWindow(HWND window);
  HARC Open(HWND window, const char* file, uint32_t mode);
  int FindFirst(HARC handle, const char* pattern, void* record);
  int FindNext(HARC handle, void* record);
  int Close(HARC handle);
  int Attribute(HARC handle);

protected:
  // Reads the archive's entries. Must not throw for bad data; fills as many
  // entries as could be read. tolerant: keep going past broken headers.
  virtual Listing List(const std::string& file, bool tolerant) = 0;
  // Runs a parsed command; returns 0 or an ARC_ERROR_* code.
  virtual int Execute(const CommandLine& line, std::string& log) = 0;
  Progress& progress() { return progress_; }

private:
  struct OpenListing {
    std::shared_ptr<const Listing> listing;  // shared with the cache, never copied
    NameFilter filter;
    size_t next = 0;
    long last = -1;
    uint32_t lastAttributes = 0;
    std::unique_ptr<EntryWalk> walk;  // over the listing's source, when it has one
    ArchiveEntry scratch;             // the walk's current entry
  };
  OpenListing* Find(HARC handle);
  int Step(OpenListing* listing, void* record);
  // The walk's next entry into the listing's scratch, the walk begun when none is.
  bool NextFromSource(OpenListing* listing);
  // The listing of file, reused while the file is unchanged: the driver asks
  // for the count and then opens the same archive.
  std::shared_ptr<const Listing> CachedList(const std::string& file, bool tolerant);

  struct CacheKey {
    std::string file;
    bool tolerant = false;
    long long size = -1, modified = -1, modifiedNs = -1, inode = -1;
    bool operator==(const CacheKey&) const = default;
  };
  CacheKey cacheKey_;
  std::shared_ptr<const Listing> cache_;

  bool commandWord_;
  std::string markers_;
  Progress progress_;
  std::atomic<bool> running_{false};
  int cursorMode_ = 0;
  std::mutex handlesLock_;
  std::set<OpenListing*> handles_;
  // The handle found last: a listing asks for the next entry and its
  // attribute tens of thousands of times in a row.
  std::atomic<OpenListing*> lastFound_{nullptr};
};

}  // namespace arc

#define ARC_EXPORT extern "C" __attribute__((visibility("default")))

#define ARC_DEFINE_VERSION(P, module)                                                  \
  ARC_EXPORT uint16_t P##GetVersion(void) { return module.Version(); }                 \
  ARC_EXPORT int P##GetRunning(void) { return module.Running(); }                      \
  ARC_EXPORT int P(HWND window, const char* line, char* output, uint32_t outputSize) { \
    return module.Command(window, line, output, outputSize);                           \
  }

#define ARC_DEFINE_CURSOR(P, module)                                    \
  ARC_EXPORT int P##GetCursorMode(void) { return module.CursorMode(); } \
  ARC_EXPORT int P##SetCursorMode(int mode) { return module.SetCursorMode(mode); }

#define ARC_DEFINE_LISTING(P, module)                                                                    \
  ARC_EXPORT int P##CheckArchive(const char* file, int mode) { return module.CheckArchive(file, mode); } \
  ARC_EXPORT int P##GetFileCount(const char* file) { return module.FileCount(file); }                    \
  ARC_EXPORT int P##SetOwnerWindowEx(HWND window, TArcCallback callback) {                               \
    return module.SetOwnerWindow(window, callback);                                                      \
  }                                                                                                      \
  ARC_EXPORT int P##KillOwnerWindowEx(HWND window) { return module.KillOwnerWindow(window); }            \
  ARC_EXPORT HARC P##OpenArchive(HWND window, const char* file, uint32_t mode) {                         \
    return module.Open(window, file, mode);                                                              \
  }                                                                                                      \
  ARC_EXPORT int P##FindFirst(HARC archive, const char* pattern, void* info) {                           \
    return module.FindFirst(archive, pattern, info);                                                     \
  }                                                                                                      \
  ARC_EXPORT int P##FindNext(HARC archive, void* info) { return module.FindNext(archive, info); }        \
  ARC_EXPORT int P##CloseArchive(HARC archive) { return module.Close(archive); }

#define ARC_DEFINE_ATTRIBUTE(P, module) \
  ARC_EXPORT int P##GetAttribute(HARC archive) { return module.Attribute(archive); }
