/*
 * Turns the flat, handle-based calls of the C exports into work on a Listing, which a derived
 * module produces through List. CachedList sits under checking, counting and opening, so calls in
 * a row on an unchanged file read it once. Open wraps a listing in a handle, and FindFirst must
 * set the filter and position before FindNext and Attribute have anything to answer. Command drops
 * the cache, then runs parser and Execute behind the running flag. Exceptions thrown while listing
 * or running a command are turned into return codes here, since C callers cannot handle them.
 */
#include "modules/archivers/support/ArchiverModule.h"

#include <sys/stat.h>

#include <cstring>

namespace arc {

namespace {

// Clears the running flag however the command ends.
class RunningScope {
public:
  explicit RunningScope(std::atomic<bool>& flag) : flag_(flag) {}
  ~RunningScope() { flag_ = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

private:
  std::atomic<bool>& flag_;
};

// A null name ends the test before stat is called. stat follows links, so a link to a regular file
// passes, while folders and devices do not.
bool IsRegularFile(const char* file) {
  struct stat st {};
  return file && stat(file, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ArchiverModule::ArchiverModule(bool commandWord, std::string responseMarkers, bool invertedCancel)
    : commandWord_(commandWord), markers_(std::move(responseMarkers)), progress_(invertedCancel) {}

// Frees the handles that callers never closed.
ArchiverModule::~ArchiverModule() {
  for (OpenListing* listing : handles_)
    delete listing;
}

int ArchiverModule::SetCursorMode(int mode) {
  cursorMode_ = mode ? 1 : 0;
  return 0;
}

int ArchiverModule::Command(HWND, const char* line, char* output, uint32_t outputSize) {
  bool expected = false;
  if (!running_.compare_exchange_strong(expected, true))
    return ARC_ERROR_BUSY;
  // Built only after the exchange succeeded, so a call turned away as busy leaves the running
  // command's flag set.
  RunningScope scope(running_);
  std::string log;
  int result;
  // A command may change the archive within the time stamp's resolution.
  cacheKey_ = CacheKey();
  cache_.reset();
  try {
    CommandLine parsed;
    if (!parsed.Parse(line, commandWord_, markers_)) {
      log = parsed.error();
      result = ARC_ERROR_COMMAND;
    } else {
      result = Execute(parsed, log);
    }
  } catch (const std::bad_alloc&) {
    log += "out of memory\n";
    result = ARC_ERROR_BROKEN;
  } catch (...) {
    log += "unexpected failure\n";
    result = ARC_ERROR_BROKEN;
  }
  if (output && outputSize > 0) {
    // Room is kept for the terminator: with outputSize 4 and the log "abcdef", n is 3 and the
    // caller gets "abc".
    const size_t n = log.size() < outputSize - 1 ? log.size() : outputSize - 1;
    std::memcpy(output, log.data(), n);
    output[n] = '\0';
  }
  return result;
}

// The key joins name, tolerance, size, time and inode, so a strict listing does not answer a
// tolerant request. A file that cannot be examined yields an empty, incomplete listing, which
// callers treat as unreadable.
std::shared_ptr<const Listing> ArchiverModule::CachedList(const std::string& file, bool tolerant) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0)
    return std::make_shared<const Listing>();
  const CacheKey key{
      file, tolerant, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<long long>(st.st_ino)};
  if (cache_ && key == cacheKey_)
    return cache_;
  // Cleared first because List may throw: the old listing then stays under a key with size -1,
  // which no real file matches.
  cacheKey_ = CacheKey();
  cache_ = std::make_shared<const Listing>(List(file, tolerant));
  cacheKey_ = key;
  return cache_;
}

int ArchiverModule::CheckArchive(const char* file, int mode) {
  if (!IsRegularFile(file))
    return 0;
  try {
    // This mode accepts a damaged archive as long as one entry could be read.
    if (mode == 5) {
      const auto listing = CachedList(file, true);
      return listing->complete || listing->Count() > 0 ? 1 : 0;
    }
    // Only an archive read through to its end is sound; the listing that
    // follows the check takes the same cached walk.
    return CachedList(file, false)->complete ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int ArchiverModule::FileCount(const char* file) {
  if (!IsRegularFile(file))
    return -1;
  try {
    const auto listing = CachedList(file, false);
    if (!listing->complete && listing->Count() == 0)
      return -1;
    return static_cast<int>(listing->Count());
  } catch (...) {
    return -1;
  }
}

int ArchiverModule::SetOwnerWindow(HWND window, TArcCallback callback) {
  progress_.Register(window, callback);
  return 1;
}

int ArchiverModule::KillOwnerWindow(HWND window) {
  progress_.Remove(window);
  return 1;
}

HARC ArchiverModule::Open(HWND, const char* file, uint32_t mode) {
  if (!IsRegularFile(file))
    return 0;
  try {
    auto listing = CachedList(file, (mode & ARC_OPEN_TOLERANT) != 0);
    if (!listing->complete && listing->Count() == 0)
      return 0;
    // The handle shares ownership of the listing, so it stays usable after Command or another file
    // empties the cache.
    auto* open = new OpenListing;
    open->listing = std::move(listing);
    std::lock_guard<std::mutex> lock(handlesLock_);
    handles_.insert(open);
    return reinterpret_cast<HARC>(open);
  } catch (...) {
    return 0;
  }
}

// The value from the caller is compared with known handles before it is dereferenced; null or an
// unknown value gives nullptr. A repeat of the last handle skips both lock and set lookup.
ArchiverModule::OpenListing* ArchiverModule::Find(HARC handle) {
  auto* listing = reinterpret_cast<OpenListing*>(handle);
  if (listing && listing == lastFound_.load(std::memory_order_acquire))
    return listing;
  std::lock_guard<std::mutex> lock(handlesLock_);
  if (!handles_.count(listing))
    return nullptr;
  lastFound_.store(listing, std::memory_order_release);
  return listing;
}

bool ArchiverModule::NextFromSource(OpenListing* listing) {
  try {
    if (!listing->walk)
      listing->walk = listing->listing->source->Walk();
    return listing->walk->Next(listing->scratch);
  } catch (...) {
    return false;
  }
}

// Moves to the next matching entry. With five entries of which 1 and 3 match, the calls stop at 1,
// then 3, then return -1.
int ArchiverModule::Step(OpenListing* listing, void* record) {
  const Listing& entries = *listing->listing;
  const size_t count = entries.Count();
  while (listing->next < count) {
    const size_t index = listing->next++;
    // The walk advances for filtered entries too, which keeps it level with index. If it fails,
    // next jumps to the end so that later calls also stop.
    if (entries.source && !NextFromSource(listing)) {
      listing->next = count;
      break;
    }
    const ArchiveEntry& entry = entries.source ? listing->scratch : entries.entries[index];
    if (!listing->filter.Matches(entry.path))
      continue;
    listing->last = static_cast<long>(index);
    listing->lastAttributes = entry.attributes;
    if (record)
      FillEntryInfo(entry, record);
    return 0;
  }
  listing->last = -1;
  return -1;
}

int ArchiverModule::FindFirst(HARC handle, const char* pattern, void* record) {
  OpenListing* listing = Find(handle);
  if (!listing)
    return -1;
  try {
    std::vector<std::string> names;
    if (pattern && *pattern)
      names.push_back(pattern);
    listing->filter = NameFilter(names, false);
  } catch (...) {
    return -1;
  }
  // Position and walk restart together; resetting one alone would pair an index with the wrong
  // entry.
  listing->next = 0;
  listing->walk.reset();
  return Step(listing, record);
}

int ArchiverModule::FindNext(HARC handle, void* record) {
  OpenListing* listing = Find(handle);
  if (!listing)
    return -1;
  return Step(listing, record);
}

int ArchiverModule::Close(HARC handle) {
  std::lock_guard<std::mutex> lock(handlesLock_);
  auto* listing = reinterpret_cast<OpenListing*>(handle);
  if (!handles_.erase(listing))
    return -1;
  // Forgotten before the delete, or the shortcut in Find would hand out freed memory.
  if (lastFound_.load(std::memory_order_relaxed) == listing)
    lastFound_.store(nullptr, std::memory_order_release);
  delete listing;
  return 0;
}

// Describes the entry that the last search call delivered; before the first match and after the
// end, last is -1 and so is the answer.
int ArchiverModule::Attribute(HARC handle) {
  OpenListing* listing = Find(handle);
  if (!listing || listing->last < 0)
    return -1;
  return static_cast<int>(listing->lastAttributes);
}

}  // namespace arc
