#include "platform/shell/FolderLister.h"

#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Opens a folder for reading; errno is kept on failure.
DirHandle OpenFolder(int parentFd, const char* name) {
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int saved = errno;
    close(fd);
    errno = saved;
  }
  return DirHandle(dir);
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

}  // namespace

FolderLister::Result FolderLister::ReadFolder(const QString& path, const std::atomic<bool>* cancel) {
  Result result;
  DirHandle dir = OpenFolder(AT_FDCWD, QFile::encodeName(path).constData());
  if (!dir) {
    result.error = errno;
    return result;
  }
  const int fd = dirfd(dir.get());
  while (dirent* entry = readdir(dir.get())) {
    if (IsDotOrDotDot(entry->d_name))
      continue;
    if (Cancelled(cancel))
      break;
    struct stat st;
    const bool link = entry->d_type == DT_LNK;
    // A link shows what it points to; a dangling one shows itself.
    if (fstatat(fd, entry->d_name, &st, 0) != 0 && fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    FolderEntry row;
    row.name = QFile::decodeName(entry->d_name);
    row.isDir = S_ISDIR(st.st_mode);
    row.isLink = link || S_ISLNK(st.st_mode);
    row.size = row.isDir ? -1 : st.st_size;
    row.mtimeSecs = st.st_mtim.tv_sec;
    row.mode = st.st_mode;
    result.entries.append(std::move(row));
  }
  return result;
}

QStringList FolderLister::ReadSubfolders(const QString& path, bool includeHidden) {
  QStringList names;
  DirHandle dir = OpenFolder(AT_FDCWD, QFile::encodeName(path).constData());
  if (!dir)
    return names;
  const int fd = dirfd(dir.get());
  while (dirent* entry = readdir(dir.get())) {
    if (IsDotOrDotDot(entry->d_name) || (!includeHidden && entry->d_name[0] == '.'))
      continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      folder = fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (folder)
      names.append(QFile::decodeName(entry->d_name));
  }
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
  });
  return names;
}

namespace {

qint64 SizeBelow(int parentFd, const char* name, const std::atomic<bool>* cancel, int depth) {
  // Deeper than any sane tree: a loop of bind mounts, not a folder worth counting.
  if (depth > 256)
    return 0;
  DirHandle dir = OpenFolder(parentFd, name);
  if (!dir)
    return 0;
  qint64 total = 0;
  const int fd = dirfd(dir.get());
  while (dirent* entry = readdir(dir.get())) {
    if (IsDotOrDotDot(entry->d_name))
      continue;
    if (Cancelled(cancel))
      return total;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISDIR(st.st_mode))
      total += SizeBelow(fd, entry->d_name, cancel, depth + 1);
    else
      total += st.st_size;
  }
  return total;
}

}  // namespace

qint64 FolderLister::FolderSize(const QString& path, const std::atomic<bool>* cancel) {
  return SizeBelow(AT_FDCWD, QFile::encodeName(path).constData(), cancel, 0);
}

FolderLister::FolderLister(QObject* parent) : QObject(parent) {}

FolderLister::~FolderLister() {
  Cancel();
}

bool FolderLister::IsRunning() const {
  return thread_ && thread_->isRunning();
}

void FolderLister::Cancel() {
  if (cancel_)
    cancel_->store(true);
  Join();
}

void FolderLister::Join() {
  if (thread_) {
    thread_->wait();
    thread_.reset();
  }
  cancel_.reset();
}

void FolderLister::Start(const QString& path, FolderSort sort, quint64 generation) {
  Cancel();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  cancel_ = cancel;
  thread_.reset(QThread::create([this, path, sort, generation, cancel] {
    Result result = ReadFolder(path, cancel.get());
    if (cancel->load())
      return;
    sort.Apply(result.entries);
    result.entries.squeeze();
    QMetaObject::invokeMethod(this, [this, generation, result = std::move(result)]() mutable {
      Q_EMIT Listed(generation, std::move(result.entries), result.error);
    }, Qt::QueuedConnection);
  }));
  thread_->setObjectName(QStringLiteral("FolderLister"));
  thread_->start();
}
