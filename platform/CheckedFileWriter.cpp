/*
 * Replaces a file in three steps that must be called in order: Open settles the real target and
 * creates a temporary, Write appends to it, and Commit syncs, closes and renames it. fd_ and
 * temporary_ record what is still to be released, and Discard clears both. Failures go through
 * Fail, which keeps the first error and discards, so later calls on the same object fail too.
 */
#include "CheckedFileWriter.h"

#include "platform/FileName.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0)
    return QByteArrayLiteral(".");
  return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Without this the rename itself can be lost in a crash after we reported success.
void SyncFolder(const QByteArray& folder) {
  // Failure here is not reported, as the rename has already taken place.
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

// The file a link chain ends at; a dangling link names a file to create.
bool ResolveLinks(const QByteArray& path, QByteArray* target) {
  QByteArray current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = current;
      return true;
    }
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer);
    // readlink cuts a long result without saying so, so one that fills the buffer is refused.
    if (n <= 0 || n >= ssize_t(sizeof buffer))
      return false;
    const QByteArray link(buffer, n);
    // A relative link counts from the link's own folder: "/a/cur" pointing to "v2/x" leads to
    // "/a/v2/x".
    current = link.startsWith('/') ? link : FolderOf(current) + '/' + link;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

CheckedFileWriter::CheckedFileWriter(QByteArray nativePath, Existing existing)
    : path_(std::move(nativePath)), existing_(existing) {}

CheckedFileWriter::CheckedFileWriter(const QString& path, Existing existing)
    : CheckedFileWriter(FileName::Encode(path), existing) {}

CheckedFileWriter::~CheckedFileWriter() { Discard(); }

// The error arrives by value, so the close and unlink in Discard cannot overwrite it. Zero becomes
// EIO, which keeps error() nonzero after a failure.
bool CheckedFileWriter::Fail(int error) {
  if (error_ == 0)
    error_ = error != 0 ? error : EIO;
  Discard();
  return false;
}

bool CheckedFileWriter::Open(mode_t mode) {
  if (fd_ >= 0 || error_ != 0 || path_.isEmpty())
    return Fail(path_.isEmpty() ? ENOENT : EINVAL);
  if (existing_ == Existing::Replace) {
    if (!ResolveLinks(path_, &target_))
      return Fail(errno);
  } else {
    // Links are not followed for Keep: even a dangling link occupies the name and gives EEXIST
    // below.
    target_ = path_;
  }
  struct stat st {};
  if (::lstat(target_.constData(), &st) == 0) {
    if (existing_ == Existing::Keep)
      return Fail(EEXIST);
    // A device, a pipe or a folder in the file's place is not ours to replace.
    if (!S_ISREG(st.st_mode))
      return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    keepMode_ = st.st_mode & 07777;
    hasKeepMode_ = true;
  } else if (errno != ENOENT) {
    return Fail(errno);
  }
  const qsizetype slash = target_.lastIndexOf('/');
  const QByteArray name = slash < 0 ? target_ : target_.mid(slash + 1);
  // A rename works within one file system, hence the same folder. For "/d/a.txt" the temporary is
  // "/d/.a.txt." plus a random base-36 number.
  const QByteArray stem = FolderOf(target_) + "/." + name + '.';
  // O_EXCL with the caller's mode lets the kernel apply the umask; mkstemp would force 0600.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const QByteArray candidate = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    // A replacement stays private to its owner until fchmod sets the kept mode. fchmod ignores the
    // umask, so 0664 remains 0664 under a umask of 022.
    const mode_t created = hasKeepMode_ ? 0600 : mode;
    const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = candidate;
    } else if (errno != EEXIST) {
      return Fail(errno);
    }
  }
  if (fd_ < 0)
    return Fail(EEXIST);
  if (hasKeepMode_ && ::fchmod(fd_, keepMode_) != 0)
    return Fail(errno);
  return true;
}

bool CheckedFileWriter::Write(const char* data, qsizetype size) {
  if (fd_ < 0)
    return Fail(error_ != 0 ? error_ : EBADF);
  // write may take part of the data: of 10 bytes it may accept 6, and the next round sends the
  // other 4.
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size_t(size));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return Fail(errno);
    }
    // No progress without an error would loop forever, so it is treated as a full disk.
    if (n == 0)
      return Fail(ENOSPC);
    data += n;
    size -= n;
  }
  return true;
}

bool CheckedFileWriter::Commit() {
  if (fd_ < 0)
    return Fail(error_ != 0 ? error_ : EBADF);
  // Delayed allocation reports a full disk only here, so both results count.
  if (::fsync(fd_) != 0)
    return Fail(errno);
  const int fd = fd_;
  // Cleared before close, so that Fail and Discard do not close the same descriptor twice.
  fd_ = -1;
  if (::close(fd) != 0)
    return Fail(errno);
  int renamed;
  if (existing_ == Existing::Keep) {
    renamed = ::renameat2(AT_FDCWD, temporary_.constData(), AT_FDCWD, target_.constData(), RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // File systems without the flag: link() refuses an existing name as well.
      renamed = ::link(temporary_.constData(), target_.constData());
      // After link() the file has two names, and the temporary one is dropped.
      if (renamed == 0)
        ::unlink(temporary_.constData());
    }
  } else {
    renamed = ::rename(temporary_.constData(), target_.constData());
  }
  if (renamed != 0)
    return Fail(errno);
  // The name is gone after the rename; forgetting it keeps the destructor from unlinking it.
  temporary_.clear();
  SyncFolder(FolderOf(target_));
  return true;
}

void CheckedFileWriter::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.isEmpty()) {
    ::unlink(temporary_.constData());
    temporary_.clear();
  }
}

QString CheckedFileWriter::errorString() const {
  return error_ == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error_));
}

bool CheckedFileWriter::Save(const QString& path, const QByteArray& bytes, int* error) {
  CheckedFileWriter writer(path);
  const bool ok = writer.Open() && writer.Write(bytes) && writer.Commit();
  if (error)
    *error = writer.error();
  return ok;
}
