/*
 * Puts archive entries on disk below one destination, or just counts their data when testing. A
 * reader calls Begin for an entry and, only if that returns true, Write for its data and End once.
 * Folders and links are finished inside Begin, which then returns false, as it does for skipped
 * entries. The open descriptor and the copy of the current entry carry the state between these
 * calls. A refused entry leaves the others to go on, while a cancel stops all that follow.
 */
#include "modules/archivers/support/Extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/Progress.h"
#include "modules/archivers/support/SafePath.h"

namespace arc {

namespace {
// Bytes that must gather before Write reports again.
constexpr uint64_t kReportStep = 256 * 1024;

// An empty folder must not add a slash, which would turn the relative name into an absolute one.
std::string JoinPath(const std::string& folder, const std::string& relative) {
  if (folder.empty())
    return relative;
  if (folder.back() == '/')
    return folder + relative;
  return folder + "/" + relative;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// Trailing separators go, so "out//" becomes "out", but a lone "/" is kept as the root.
Extractor::Extractor(ExtractOptions options, Progress* progress) : options_(std::move(options)), progress_(progress) {
  while (options_.destination.size() > 1 && (options_.destination.back() == '/' || options_.destination.back() == '\\'))
    options_.destination.pop_back();
}

// An entry begun but not ended leaves no partial file behind.
Extractor::~Extractor() { CloseCurrent(false); }

bool Extractor::DestinationExists() const {
  if (options_.testOnly)
    return true;
  struct stat st {};
  return stat(options_.destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first failure decides the result; later ones appear only in the log.
void Extractor::Fail(int code) {
  if (result_ == 0)
    result_ = code;
}

int Extractor::Result() const {
  if (result_ != 0)
    return result_;
  // With a real filter, matching nothing is an error. Entries count as matched in Begin even if
  // they are then kept back or fail to be written.
  if (!options_.filter.SelectsAll() && matched_ == 0)
    return ARC_ERROR_NO_FILES;
  return 0;
}

bool Extractor::Allowed(const ArchiveEntry& entry, std::string& target) {
  std::string relative;
  // "./" is the destination itself: a folder entry of that name is fine
  // (readers may have normalised it to nothing).
  const bool destination = entry.isDirectory && entry.path.empty();
  // An empty result is acceptable only for a folder, since a file needs a name of its own.
  if (!destination && (!SafeRelativePath(entry.path, relative) || (relative.empty() && !entry.isDirectory))) {
    Note("skipped, unsafe name: " + entry.path);
    Fail(ARC_ERROR_UNSAFE_NAME);
    return false;
  }
  if (!options_.keepPaths)
    relative = BaseName(relative);
  target = relative;
  return true;
}

// Makes the folder before each slash: "a/b/c.txt" makes a, then a/b, and leaves c.txt alone. To
// make a folder entry itself, Begin appends a slash to its name.
bool Extractor::MakeParents(const std::string& relative, const std::string& entryName) {
  std::string built = options_.destination;
  size_t start = 0;
  while (true) {
    const auto slash = relative.find('/', start);
    if (slash == std::string::npos)
      break;
    built = JoinPath(built, relative.substr(start, slash - start));
    struct stat st {};
    // lstat shows a link as a link, where stat would report the folder behind it and the check
    // below would not happen.
    if (lstat(built.c_str(), &st) != 0) {
      if (mkdir(built.c_str(), 0755) != 0 && errno != EEXIST) {
        WriteFailed(entryName, errno);
        return false;
      }
    } else if (S_ISLNK(st.st_mode)) {
      // A folder link must not lead the entry elsewhere; checked before
      // anything is made inside it.
      if (!IsBelow(options_.destination, built)) {
        Note("skipped, a link leads out of the destination: " + entryName);
        Fail(ARC_ERROR_UNSAFE_NAME);
        return false;
      }
    } else if (!S_ISDIR(st.st_mode)) {
      Note("skipped, a file of that name is in the way: " + entryName);
      Fail(ARC_ERROR_WRITE);
      return false;
    }
    start = slash + 1;
  }
  return true;
}

void Extractor::WriteFailed(const std::string& entryName, int error) {
  Note("cannot write " + entryName + ": " + SystemErrorText(error));
  Fail(ARC_ERROR_WRITE);
}

// Times are compared in whole seconds and a tie keeps the file: an entry of time 1000 does not
// replace a file of time 1000, one of 1001 does.
bool Extractor::KeepExisting(const std::string& full, const ArchiveEntry& entry) const {
  struct stat st {};
  if (lstat(full.c_str(), &st) != 0)
    return false;
  switch (options_.overwrite) {
    case Overwrite::Always: return false;
    case Overwrite::Never: return true;
    case Overwrite::IfNewer: return st.st_mtime >= entry.modified;
  }
  return false;
}

bool Extractor::Begin(const ArchiveEntry& entry) {
  if (cancelled_)
    return false;
  if (!options_.filter.Matches(entry.path))
    return false;
  if (!options_.includeHidden && (entry.attributes & (ARC_ATTRIBUTE_HIDDEN | ARC_ATTRIBUTE_SYSTEM)))
    return false;
  std::string relative;
  if (!Allowed(entry, relative))
    return false;
  ++matched_;
  // The entry is the destination itself, which counts as a match but needs nothing made.
  if (relative.empty())
    return false;
  if (options_.testOnly) {
    // These carry no data to test.
    if (entry.isDirectory || entry.isSymlink || entry.isHardlink)
      return false;
    current_ = entry;
    currentName_ = entry.path;
    written_ = reported_ = 0;
    writeFailed_ = false;
    fd_ = -1;
    currentPath_.clear();
    if (progress_ && !progress_->Report(ARC_STATE_BEGIN, entry.size, 0, entry.path, "")) {
      cancelled_ = true;
      Fail(ARC_ERROR_CANCELLED);
    }
    return !cancelled_;
  }
  if (entry.isDirectory) {
    if (options_.keepPaths)
      MakeParents(relative + "/", entry.path);
    return false;
  }
  if (!MakeParents(relative, entry.path))
    return false;
  const std::string full = JoinPath(options_.destination, relative);
  if (KeepExisting(full, entry))
    return false;
  // Asked before the existing file is removed, so a cancel here leaves it in place.
  if (progress_ && !progress_->Report(ARC_STATE_BEGIN, entry.size, 0, entry.path, full)) {
    cancelled_ = true;
    Fail(ARC_ERROR_CANCELLED);
    return false;
  }
  // Links are judged before anything already there is replaced, so that a
  // refused one costs no file; and now that every earlier entry is in place.
  std::string targetFull;
  if (entry.isSymlink && !LinkStaysInside(options_.destination, relative, entry.linkTarget)) {
    Note("skipped, link leaves the destination: " + entry.path + " -> " + entry.linkTarget);
    Fail(ARC_ERROR_UNSAFE_NAME);
    return false;
  }
  if (entry.isHardlink) {
    std::string targetRelative;
    if (!SafeRelativePath(entry.linkTarget, targetRelative) || targetRelative.empty()) {
      Note("skipped, hard link to an unsafe name: " + entry.path + " -> " + entry.linkTarget);
      Fail(ARC_ERROR_UNSAFE_NAME);
      return false;
    }
    if (!options_.keepPaths)
      targetRelative = BaseName(targetRelative);
    targetFull = JoinPath(options_.destination, targetRelative);
    struct stat target {};
    // The target must already be on disk as a regular file. Its own name is refused because the
    // unlink below would remove the very file to be linked.
    if (targetFull == full || lstat(targetFull.c_str(), &target) != 0 || !S_ISREG(target.st_mode) ||
        !IsBelow(options_.destination, targetFull)) {
      Note("skipped, hard link to no extracted file: " + entry.path + " -> " + entry.linkTarget);
      Fail(ARC_ERROR_UNSAFE_NAME);
      return false;
    }
  }
  struct stat st {};
  if (lstat(full.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Note("skipped, a folder of that name is in the way: " + entry.path);
      Fail(ARC_ERROR_WRITE);
      return false;
    }
    // Removing the name, not truncating the file, keeps a link found there from being followed and
    // frees the name for O_EXCL below.
    unlink(full.c_str());
  }
  if (entry.isSymlink) {
    if (symlink(entry.linkTarget.c_str(), full.c_str()) != 0)
      WriteFailed(entry.path, errno);
    return false;
  }
  if (entry.isHardlink) {
    if (link(targetFull.c_str(), full.c_str()) != 0)
      WriteFailed(entry.path, errno);
    return false;
  }
  // Only the permission bits are taken over, so set-user-ID and the like are dropped. With no
  // stored mode, a read-only entry gets 0644 without 0222, which is 0444.
  mode_t mode = entry.unixMode ? (entry.unixMode & 0777) : 0644;
  if (entry.attributes & ARC_ATTRIBUTE_READONLY)
    mode &= ~0222;
  fd_ = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode | 0200);
  if (fd_ < 0) {
    WriteFailed(entry.path, errno);
    return false;
  }
  current_ = entry;
  // Holds the final mode for CloseCurrent, without the owner write bit added for the open.
  current_.unixMode = mode;
  currentPath_ = full;
  currentName_ = entry.path;
  written_ = reported_ = 0;
  writeFailed_ = false;
  return true;
}

bool Extractor::Write(const void* data, size_t size) {
  if (cancelled_)
    return false;
  if (fd_ >= 0) {
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // with the rest.
    while (left > 0) {
      const ssize_t n = write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        WriteFailed(currentName_, errno);
        writeFailed_ = true;
        CloseCurrent(false);
        return false;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  written_ += size;
  // With a declared size of 100, pieces of 60 and 50 reach 110 and end the entry. The surplus is
  // on disk by then, and CloseCurrent removes the file. Entries of unknown size are not checked.
  if (current_.sizeKnown && written_ > current_.size) {
    // More data than the header declared: a damaged or hostile archive.
    Note("more data than the header declares: " + currentName_);
    writeFailed_ = true;
    Fail(ARC_ERROR_BROKEN);
    CloseCurrent(false);
    return false;
  }
  // Pieces of 100 KiB are reported at 300 KiB and next at 600.
  if (progress_ && written_ - reported_ >= kReportStep) {
    reported_ = written_;
    if (!progress_->Report(ARC_STATE_PROGRESS, current_.size, written_, currentName_, currentPath_)) {
      cancelled_ = true;
      Fail(ARC_ERROR_CANCELLED);
      CloseCurrent(false);
      return false;
    }
  }
  return true;
}

// The caller passes its verdict on the data, and a false one discards the file. The closing
// reports can still cancel, which discards it too, so the success line is written only after the
// file has been closed.
void Extractor::End(bool dataOk) {
  // A write that failed has been reported with its cause already.
  if (!dataOk && !writeFailed_ && !cancelled_) {
    Note("damaged data: " + currentName_);
    Fail(ARC_ERROR_CRC);
  }
  if (progress_ && !cancelled_) {
    if (!progress_->Report(ARC_STATE_PROGRESS, current_.size, written_, currentName_, currentPath_) ||
        !progress_->Report(ARC_STATE_END, current_.size, written_, currentName_, currentPath_)) {
      cancelled_ = true;
      Fail(ARC_ERROR_CANCELLED);
    }
  }
  if (CloseCurrent(dataOk && !cancelled_))
    Note((options_.testOnly ? "tested: " : "extracted: ") + currentName_);
}

bool Extractor::CloseCurrent(bool keep) {
  // No file is open when testing, so the verdict passes through and End can log the entry as
  // tested.
  if (fd_ < 0)
    return keep;
  if (keep) {
    // Set after the last write, which would otherwise change the time again. Without a stored time
    // the file keeps the one it got from being written.
    if (current_.modified > 0) {
      const struct timespec times[2] = {{current_.modified, 0}, {current_.modified, 0}};
      futimens(fd_, times);
    }
    fchmod(fd_, current_.unixMode);
  }
  // Some write errors surface only on close, so a failure here still turns a kept file into a
  // removed one.
  if (close(fd_) != 0 && keep) {
    WriteFailed(currentName_, errno);
    keep = false;
  }
  fd_ = -1;
  if (!keep)
    unlink(currentPath_.c_str());
  return keep;
}

void Extractor::Note(const std::string& line) { AppendLogLine(log_, line); }

}  // namespace arc
