/*
 * Applies queued additions and deletions to an LZH archive by writing a complete replacement
 * beside it. Commit turns the old index, then the deletions, then the additions into one ordered
 * plan and writes it entry by entry: kept entries are copied raw by CopyRange, new ones go through
 * WriteNewEntry and share one encoder. The temporary file removes itself on every early return,
 * and only a successful rename followed by Keep makes it the archive. Names and sources are
 * checked at Commit, not when they are queued.
 */
#include "modules/archivers/lzh/LzhArchiveBuilder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "modules/archivers/lzh/Crc16.h"
#include "modules/archivers/lzh/LzhArchiveIndex.h"
#include "modules/archivers/lzh/LzhEncoder.h"
#include "modules/archivers/lzh/LzhHeader.h"
#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/Handles.h"
#include "modules/archivers/support/SafePath.h"

namespace lzh {

namespace fs = std::filesystem;

namespace {

using File = arc::FilePtr;

// The new archive, beside the old one; removed unless renamed into place.
// Created with the given mode so that the process umask applies to it.
class TempFile {
public:
  // Tries up to 100 names and leaves get() null on failure, which the caller must test. O_EXCL
  // makes open fail on a name already taken, so no existing file is overwritten; only that case is
  // retried.
  TempFile(const std::string& target, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
      unsigned salt = static_cast<unsigned>(::getpid()) * 7919u + counter++ +
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".%08x", salt);
      path_ = target + suffix;
      int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd < 0) {
        if (errno != EEXIST)
          break;
        continue;
      }
      // Set before fdopen, so the destructor unlinks the file even when no stream could be made
      // for it.
      created_ = true;
      file_.reset(fdopen(fd, "w+b"));
      if (!file_) {
        ::close(fd);
        break;
      }
    }
  }
  ~TempFile() {
    file_.reset();
    if (created_ && !kept_)
      ::unlink(path_.c_str());
  }
  std::FILE* get() const { return file_.get(); }
  const std::string& path() const { return path_; }
  // fclose runs even after a failed flush or sync, so the stream is released either way and its
  // own failure still counts. The stream is null afterwards, and get() can no longer be written
  // to.
  bool Close() {
    bool ok = std::fflush(file_.get()) == 0 && ::fsync(fileno(file_.get())) == 0;
    ok = std::fclose(file_.release()) == 0 && ok;
    return ok;
  }
  void Keep() { kept_ = true; }

private:
  std::string path_;
  File file_;
  bool created_ = false;
  bool kept_ = false;
};

constexpr uint64_t kMaxEntrySize = 0xFFFFFFFFull;

// Each id has five characters, so WriteNewEntry can change the method in the final header without
// changing its length. Methods other than the three named are written as -lh5-.
std::string MethodId(LzhMethod m) {
  switch (m) {
    case LzhMethod::Lh0: return "-lh0-";
    case LzhMethod::Lh6: return "-lh6-";
    case LzhMethod::Lh7: return "-lh7-";
    default: return "-lh5-";
  }
}

// "a//b/./c/" -> "a/b/c"; empty when the name is unusable (see SafeRelativePath).
std::string NormalisedStoredPath(const std::string& stored) {
  std::string relative;
  return arc::SafeRelativePath(stored, relative) ? relative : std::string();
}

// The '/' test keeps "doc" from matching "docs/a", while "doc/a" still counts as below it.
bool IsSameOrBelow(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// One entry of the archive being written: kept from the old file or new.
struct Planned {
  std::string storedPath;
  std::string cp932Path;  // new entries: the stored path in CP932, where it has one
  bool fromOld = false;
  LzhEntry old;
  std::string source;
  struct stat info {};
};

// Seeks only the source; the bytes land at the target's current position. A source that ends early
// is a failure, and a size of 0 copies nothing and succeeds.
bool CopyRange(std::FILE* from, uint64_t offset, uint64_t size, std::FILE* to) {
  if (fseeko(from, static_cast<off_t>(offset), SEEK_SET) != 0)
    return false;
  std::vector<uint8_t> buffer(1 << 16);
  while (size > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    if (std::fread(buffer.data(), 1, n, from) != n || std::fwrite(buffer.data(), 1, n, to) != n)
      return false;
    size -= n;
  }
  return true;
}

// Writes one new entry: header, data, and the header again once sizes and
// CRC are known. Data that does not shrink is stored instead.
arc::Outcome WriteNewEntry(const Planned& p, bool cp932, const LzhOptions& options, LzhEncoder& encoder, std::FILE* out,
                           const LzhProgress& progress, uint64_t& done, uint64_t total) {
  const arc::Outcome writeError{arc::Status::WriteError, "cannot write the new archive"};
  const arc::Outcome cancelledResult{arc::Status::Cancelled, "cancelled"};
  LzhHeaderFields fields;
  fields.storedPath = cp932 ? p.cp932Path : p.storedPath;
  fields.osId = cp932 ? 'w' : 'U';
  fields.codePage = cp932 ? 932 : 0;
  fields.folder = S_ISDIR(p.info.st_mode);
  fields.modifiedTime = p.info.st_mtim.tv_sec;
  fields.modifiedNanoseconds = static_cast<uint32_t>(p.info.st_mtim.tv_nsec);
  fields.accessTime = p.info.st_atim.tv_sec;
  struct statx birth {};
  if (statx(AT_FDCWD, p.source.c_str(), 0, STATX_BTIME, &birth) == 0 && (birth.stx_mask & STATX_BTIME)) {
    fields.creationTime = birth.stx_btime.tv_sec;
    fields.creationNanoseconds = birth.stx_btime.tv_nsec;
  }
  fields.unixMode = static_cast<uint16_t>(p.info.st_mode);
  const off_t headerAt = ftello(out);
  // This first header has no sizes or CRC yet and reserves the space. The final one is written
  // over it, so both must have the same length; a longer one would overwrite the start of the
  // data.
  std::vector<uint8_t> header = LzhHeader::Level2(fields);
  if (std::fwrite(header.data(), 1, header.size(), out) != header.size())
    return writeError;
  if (fields.folder)
    return {};

  File source(std::fopen(p.source.c_str(), "rb"));
  if (!source)
    return {arc::Status::ReadError, "cannot read " + p.source};
  uint64_t entryDone = 0;
  bool cancelled = false;
  bool grew = false;
  bool readFailed = false;
  // Returns the bytes read, 0 at the end of the file, or -1 to stop, with one of the three flags
  // telling why. Progress is asked before each piece of at most 64 KiB.
  auto read = [&](uint8_t* buffer, size_t size) -> std::ptrdiff_t {
    if (progress && !progress(p.storedPath, done + entryDone, total)) {
      cancelled = true;
      return -1;
    }
    size_t n = std::fread(buffer, 1, std::min<size_t>(size, 1 << 16), source.get());
    if (n == 0 && std::ferror(source.get())) {
      readFailed = true;
      return -1;
    }
    entryDone += n;
    if (entryDone > kMaxEntrySize) {
      grew = true;
      return -1;
    }
    return static_cast<std::ptrdiff_t>(n);
  };
  auto readFailure = [&]() -> arc::Outcome {
    if (cancelled)
      return cancelledResult;
    if (grew)
      return {arc::Status::TooLarge, "grew too large for an LZH entry: " + p.source};
    return {arc::Status::ReadError, "cannot read " + p.source};
  };
  auto write = [out](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, out) == size; };

  bool stored = options.method == LzhMethod::Lh0;
  if (!stored) {
    LzhEncodeResult r = encoder.Encode(read, write);
    // The flags are tested before r.ok, so that a cancel or a read error is not reported as a
    // compression failure.
    if (cancelled || grew || readFailed)
      return readFailure();
    if (!r.ok)
      return {arc::Status::WriteError, "cannot compress " + p.source};
    fields.method = MethodId(options.method);
    fields.compressedSize = r.compressedSize;
    fields.originalSize = r.originalSize;
    fields.crc = r.crc;
    // Equal sizes count as no gain. An empty file is stored too, since no compressed size is below
    // 0.
    stored = r.compressedSize >= r.originalSize;
    if (stored) {
      // Starts over with the same source, just after the header. If 1000 bytes had become 1010,
      // the stored copy leaves 10 old bytes behind it, which later entries overwrite or the final
      // ftruncate cuts off. entryDone restarts so that the bytes are not counted twice.
      std::rewind(source.get());
      entryDone = 0;
      if (fseeko(out, headerAt + static_cast<off_t>(header.size()), SEEK_SET) != 0)
        return writeError;
    }
  }
  if (stored) {
    fields.method = "-lh0-";
    uint16_t crc = 0;
    uint64_t size = 0;
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
      std::ptrdiff_t n = read(buffer.data(), buffer.size());
      if (n < 0)
        return readFailure();
      if (n == 0)
        break;
      crc = Crc16::Update(crc, buffer.data(), static_cast<size_t>(n));
      size += static_cast<uint64_t>(n);
      if (!write(buffer.data(), static_cast<size_t>(n)))
        return writeError;
    }
    fields.compressedSize = fields.originalSize = size;
    fields.crc = crc;
  }
  done += entryDone;
  const off_t endAt = ftello(out);
  header = LzhHeader::Level2(fields);
  if (fseeko(out, headerAt, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), out) != header.size() ||
      fseeko(out, endAt, SEEK_SET) != 0)
    return writeError;
  return {};
}

}  // namespace

LzhArchiveBuilder::LzhArchiveBuilder(std::string archivePath, LzhOptions options)
    : archivePath_(std::move(archivePath)), options_(options) {}

void LzhArchiveBuilder::Add(const std::string& sourcePath, const std::string& storedPath) {
  additions_.push_back({sourcePath, storedPath});
}

// Lists the folder right away, so files created in it later are not added, but sizes and times are
// taken at Commit.
void LzhArchiveBuilder::AddTree(const std::string& sourceFolder, const std::string& storedPrefix) {
  if (!storedPrefix.empty())
    Add(sourceFolder, storedPrefix);
  std::error_code ec;
  std::vector<fs::path> found;
  for (auto it = fs::recursive_directory_iterator(sourceFolder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    bool hidden = it->path().filename().string().front() == '.';
    if (hidden && !options_.includeHidden) {
      if (it->is_directory(ec))
        it.disable_recursion_pending();
      continue;
    }
    // Sockets, pipes and dangling links have nothing to store.
    std::error_code statusError;
    // status() follows links, so a link to a file is added as that file. The separate error code
    // keeps one dangling link from setting ec, which would end the loop.
    fs::file_status status = it->status(statusError);
    if (statusError || !(fs::is_regular_file(status) || fs::is_directory(status)))
      continue;
    found.push_back(it->path());
  }
  // Sorted, so archives come out the same whatever order the folder lists in.
  std::sort(found.begin(), found.end());
  for (const fs::path& p : found) {
    // With sourceFolder "/data/src" and prefix "docs", "/data/src/a/b.txt" is stored as
    // "docs/a/b.txt".
    std::string relative = p.lexically_relative(sourceFolder).generic_string();
    Add(p.string(), storedPrefix.empty() ? relative : storedPrefix + "/" + relative);
  }
}

void LzhArchiveBuilder::Delete(const std::string& storedPath) { deletions_.push_back(storedPath); }

std::vector<LzhEntry> LzhArchiveBuilder::Entries() const {
  std::vector<LzhEntry> entries;
  LzhArchiveIndex::Read(archivePath_, entries);
  return entries;
}

arc::Outcome LzhArchiveBuilder::Commit(const LzhProgress& progress) {
  if (options_.headerLevel != 2)
    return {arc::Status::InvalidArgument, "only level-2 headers are written"};
  std::vector<LzhEntry> oldEntries;
  File old(std::fopen(archivePath_.c_str(), "rb"));
  struct stat oldInfo {};
  if (old) {
    fstat(fileno(old.get()), &oldInfo);
    arc::Outcome r = LzhArchiveIndex::Read(archivePath_, oldEntries);
    if (!r.Ok())
      return r;
  } else if (errno != ENOENT) {
    return {arc::Status::ReadError, "cannot open " + archivePath_};
  }

  // The plan keeps the old order: a replacement takes the place of the entry it replaces, other
  // additions go to the end.
  std::vector<Planned> plan;
  for (const LzhEntry& e : oldEntries)
    plan.push_back({e.path, {}, true, e, {}, {}});

  bool changed = false;
  for (const std::string& d : deletions_) {
    // Stored paths come from the index with '/' separators already; their
    // bytes may be CP932, where '\' is the second byte of a character.
    std::string name = d;
    // Index paths have no trailing '/', so one here would prevent a match. A name of slashes alone
    // becomes empty and deletes nothing.
    while (!name.empty() && name.back() == '/')
      name.pop_back();
    auto gone = std::remove_if(plan.begin(), plan.end(),
                               [&](const Planned& p) { return !name.empty() && IsSameOrBelow(p.storedPath, name); });
    changed = changed || gone != plan.end();
    plan.erase(gone, plan.end());
  }

  uint64_t totalBytes = 0;
  // Additions run after deletions, so a path both deleted and added in one commit ends up with the
  // new content.
  for (const Addition& a : additions_) {
    Planned p;
    p.storedPath = NormalisedStoredPath(a.storedPath);
    if (p.storedPath.empty())
      return {arc::Status::InvalidArgument, "unusable stored name: " + a.storedPath};
    p.source = a.sourcePath;
    if (::stat(a.sourcePath.c_str(), &p.info) != 0)
      return {arc::Status::NotFound, "cannot find " + a.sourcePath};
    if (!S_ISDIR(p.info.st_mode) && !S_ISREG(p.info.st_mode))
      return {arc::Status::InvalidArgument, "not a file or folder: " + a.sourcePath};
    if (S_ISREG(p.info.st_mode) && static_cast<uint64_t>(p.info.st_size) > kMaxEntrySize)
      return {arc::Status::TooLarge, "too large for an LZH entry: " + a.sourcePath};
    // Kept entries carry their stored bytes, which may be CP932.
    auto same = std::find_if(plan.begin(), plan.end(), [&](const Planned& q) {
      return (q.fromOld ? arc::LegacyNameToSystem(q.storedPath) : q.storedPath) == p.storedPath;
    });
    // The match may be an earlier addition: the later of two with the same stored path wins,
    // unless replaceOnlyNewer finds it no newer.
    if (same != plan.end()) {
      int64_t existing = same->fromOld ? same->old.modifiedTime : same->info.st_mtime;
      if (options_.replaceOnlyNewer && p.info.st_mtime <= existing)
        continue;
      *same = p;
    } else {
      plan.push_back(p);
    }
    if (S_ISREG(p.info.st_mode))
      totalBytes += static_cast<uint64_t>(p.info.st_size);
    changed = true;
  }
  if (!changed) {
    if (!deletions_.empty() && additions_.empty())
      return {arc::Status::NotFound, "no entry matched"};
    return {};
  }

  // Archivers of Japanese users elsewhere read CP932 names; UTF-8 (marked
  // as from Unix) is kept for the rare set of names CP932 cannot hold.
  bool cp932 = true;
  for (Planned& p : plan)
    if (!p.fromOld && !arc::SystemNameToCp932(p.storedPath, p.cp932Path))
      cp932 = false;

  // The new file takes the old one's permissions, or the usual ones for a new file.
  TempFile out(archivePath_, old ? (oldInfo.st_mode & 07777) : 0666);
  if (!out.get())
    return {arc::Status::WriteError, "cannot create a file beside " + archivePath_};
  // The prefix is measured from the old entries, not from the plan, so a self-extracting stub
  // survives even when the first entry is deleted. With the first header at offset 4096, bytes 0
  // to 4095 are copied.
  if (!oldEntries.empty() && oldEntries.front().headerOffset > 0 &&
      !CopyRange(old.get(), 0, oldEntries.front().headerOffset, out.get()))
    return {arc::Status::ReadError, "cannot copy the archive's prefix"};

  uint64_t done = 0;
  int64_t newest = 0;
  LzhEncoder encoder(options_.method, options_.level);
  for (const Planned& p : plan) {
    if (progress && !progress(p.storedPath, done, totalBytes))
      return {arc::Status::Cancelled, "cancelled"};
    if (p.fromOld) {
      newest = std::max(newest, p.old.modifiedTime);
      if (!CopyRange(old.get(), p.old.headerOffset, p.old.TotalSize(), out.get()))
        return {arc::Status::WriteError, "cannot copy " + p.storedPath};
      continue;
    }
    newest = std::max<int64_t>(newest, p.info.st_mtime);
    arc::Outcome r = WriteNewEntry(p, cp932, options_, encoder, out.get(), progress, done, totalBytes);
    if (!r.Ok())
      return r;
  }
  if (progress && !progress({}, done, totalBytes))
    return {arc::Status::Cancelled, "cancelled"};
  // The zero byte is the end mark at which ParseOne stops. The flush comes before ftruncate so
  // that the buffered bytes are in the file when it is cut at the current position.
  if (std::fputc(0, out.get()) == EOF || std::fflush(out.get()) != 0 ||
      ftruncate(fileno(out.get()), ftello(out.get())) != 0)
    return {arc::Status::WriteError, "cannot write " + archivePath_};

  // The mode given to open was reduced by the umask, so the old permissions are set again exactly.
  if (old)
    fchmod(fileno(out.get()), oldInfo.st_mode & 07777);
  // The data must be on disk before the rename, or a crash could leave an incomplete file under
  // the archive's name. Closing also comes before utimensat, because a later write would change
  // the time again.
  if (!out.Close())
    return {arc::Status::WriteError, "cannot write " + archivePath_};
  // The archive takes the time of its newest entry. A plan emptied by deletions leaves newest at
  // 0, and the file keeps its current time.
  if (options_.adjustArchiveTime && newest > 0) {
    struct timespec times[2] = {{newest, 0}, {newest, 0}};
    utimensat(AT_FDCWD, out.path().c_str(), times, 0);
  }
  // rename replaces the old archive in one step, which works because both names are in the same
  // folder. Until it succeeds, the destructor of out still removes the new file.
  if (std::rename(out.path().c_str(), archivePath_.c_str()) != 0)
    return {arc::Status::WriteError, "cannot replace " + archivePath_};
  out.Keep();
  // Make the rename itself survive a crash.
  std::string folder = fs::path(archivePath_).parent_path().string();
  // A path such as "a.lzh" has no parent part, so the current folder is opened. A failed sync is
  // not reported, as the new archive is already in place.
  const arc::Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.ok())
    ::fsync(dir.get());
  // Cleared only after the rename, so a failed commit can be tried again with the same changes.
  additions_.clear();
  deletions_.clear();
  return {};
}

}  // namespace lzh
