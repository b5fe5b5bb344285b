#include "platform/shell/FolderLister.h"

#include "platform/FileName.h"

#include <QFile>
#include <QMimeDatabase>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Opens a folder to list it. Read permission without search permission lets
// readdir give the names but no stat succeed: that is unreadable too (EACCES).
DirHandle OpenListable(const QString& path) {
  DirHandle dir = OpenFolder(AT_FDCWD, FileName::Encode(path).constData());
  if (dir && faccessat(dirfd(dir.get()), ".", X_OK, 0) != 0 && errno == EACCES) {
    dir.reset();
    errno = EACCES;
  }
  return dir;
}

bool IsDotOrDotDot(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Rows in the first answer of a large folder: more than a screen holds.
constexpr size_t kFirstScreen = 200;

void WarmTypeDatabase() {
  static std::once_flag once;
  std::call_once(once, [] { QMimeDatabase().mimeTypeForFile(QStringLiteral("a.txt"), QMimeDatabase::MatchExtension); });
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

}  // namespace

FolderLister::Result FolderLister::ReadFolder(const QString& path, const std::atomic<bool>* cancel) {
  Result result;
  DirHandle dir = OpenListable(path);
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
    row.name = FileName::Decode(entry->d_name);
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
  DirHandle dir = OpenFolder(AT_FDCWD, FileName::Encode(path).constData());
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
      names.append(FileName::Decode(entry->d_name));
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
  return SizeBelow(AT_FDCWD, FileName::Encode(path).constData(), cancel, 0);
}

// A listing uses only its own copies, so closing the window never waits
// for one stalled on a dead mount.
FolderLister::FolderLister(QObject* parent)
    : QObject(parent), job_(QStringLiteral("FolderLister"), nullptr, QThread::InheritPriority, Job::Ending::Leave) {}

bool FolderLister::IsRunning() const { return job_.IsRunning(); }

void FolderLister::Cancel() { job_.Abandon(); }

// Static, with self used only in what is posted: it may outlive the lister.
void FolderLister::ListNamesFirst(FolderLister* self, const QString& path, FolderSort sort, quint64 generation,
                                  const Job::Context& context) {
  // The list paints the first screen with type icons: the MIME database
  // loads meanwhile, while this thread waits on the folder.
  std::jthread warmTypes(WarmTypeDatabase);
  DirHandle dir = OpenListable(path);
  if (!dir) {
    context.Post([self, generation, error = errno] { Q_EMIT self->Listed(generation, {}, error); });
    return;
  }
  const std::atomic<bool>* cancel = context.CancelFlag();
  // Names are read on this thread and decoded, with their sort keys, on
  // another as they come: little but the kernel's reading of the folder
  // stands between opening it and its first screen.
  struct Batch {
    std::string bytes;  // NUL-separated names, for fstatat later
    std::vector<size_t> starts;
    std::vector<unsigned char> kinds;
  };
  constexpr size_t kBatch = 4096;
  std::vector<std::unique_ptr<Batch>> batches;  // guarded by mutex while reading
  std::mutex mutex;
  std::condition_variable published;
  bool readAll = false;
  QVector<FolderEntry> rows;
  FolderNameKeys keys;
  {
    std::jthread decoder([&] {
      for (size_t next = 0;; ++next) {
        const Batch* batch;
        {
          std::unique_lock lock(mutex);
          published.wait(lock, [&] { return batches.size() > next || readAll; });
          if (batches.size() <= next)
            return;
          batch = batches[next].get();
        }
        for (size_t at = 0; at < batch->starts.size(); ++at) {
          FolderEntry row;
          row.name = FileName::Decode(batch->bytes.data() + batch->starts[at]);
          row.isDir = batch->kinds[at] == DT_DIR;
          row.isLink = batch->kinds[at] == DT_LNK;
          row.size = -1;
          keys.Append(row.name);
          rows.append(std::move(row));
        }
      }
    });
    auto batch = std::make_unique<Batch>();
    auto publish = [&] {
      {
        const std::lock_guard lock(mutex);
        batches.push_back(std::move(batch));
      }
      published.notify_one();
      batch = std::make_unique<Batch>();
    };
    while (dirent* entry = readdir(dir.get())) {
      if (IsDotOrDotDot(entry->d_name))
        continue;
      batch->starts.push_back(batch->bytes.size());
      batch->kinds.push_back(entry->d_type);
      batch->bytes.append(entry->d_name);
      batch->bytes.push_back('\0');
      if (batch->starts.size() == kBatch) {
        if (Cancelled(cancel))
          break;
        publish();
      }
    }
    if (!batch->starts.empty())
      publish();
    {
      const std::lock_guard lock(mutex);
      readAll = true;
    }
    published.notify_one();
  }
  if (Cancelled(cancel))
    return;
  std::vector<const char*> names;
  names.reserve(size_t(rows.size()));
  for (const auto& batch : batches)
    for (size_t start : batch->starts)
      names.push_back(batch->bytes.data() + start);
  // The first screen of names goes out as soon as it is found (a partial
  // sort); the stat calls then run on a few threads while this one sorts
  // the rest: on a local disk they wait on the kernel, not on each other.
  std::vector<FolderStat> byReadOrder(names.size());
  const int fd = dirfd(dir.get());
  std::vector<std::jthread> statters;
  auto startStatting = [&] {
    const size_t workers = names.size() < 2000 ? 1 : size_t(qBound(1, QThread::idealThreadCount(), 4));
    for (size_t part = 0; part < workers; ++part)
      statters.emplace_back([&, part, workers] {
        const size_t begin = names.size() * part / workers;
        const size_t end = names.size() * (part + 1) / workers;
        for (size_t at = begin; at < end && !Cancelled(cancel); ++at) {
          struct stat st;
          const char* name = names[at];
          if (fstatat(fd, name, &st, 0) != 0 && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
          FolderStat& out = byReadOrder[at];
          out.present = true;
          out.isDir = S_ISDIR(st.st_mode);
          out.size = st.st_size;
          out.mtimeSecs = st.st_mtim.tv_sec;
          out.mode = st.st_mode;
        }
      });
  };
  const std::vector<int> order = sort.Order(rows, &keys, kFirstScreen, [&](const std::vector<int>& first) {
    if (first.size() < size_t(rows.size())) {
      QVector<FolderEntry> head;
      head.reserve(qsizetype(first.size()));
      for (int at : first)
        head.append(rows[at]);
      context.Post([self, generation, head = std::move(head)]() mutable {
        Q_EMIT self->NamedHead(generation, std::move(head));
      });
    }
    startStatting();
  });
  if (statters.empty())
    startStatting();
  FolderSort::Reorder(rows, order);
  context.Post(
      [self, generation, rows = std::move(rows)]() mutable { Q_EMIT self->Named(generation, std::move(rows)); });
  statters.clear();  // joins
  if (Cancelled(cancel))
    return;
  QVector<FolderStat> stats;
  stats.reserve(qsizetype(order.size()));
  for (int at : order)
    stats.append(byReadOrder[size_t(at)]);
  byReadOrder = {};
  context.Post(
      [self, generation, stats = std::move(stats)]() mutable { Q_EMIT self->Statted(generation, std::move(stats)); });
}

void FolderLister::Start(const QString& path, FolderSort sort, quint64 generation, bool namesFirst) {
  job_.Start([this, path, sort, generation, namesFirst](const Job::Context& context) {
    if (namesFirst && sort.column == FolderSort::Name) {
      ListNamesFirst(this, path, sort, generation, context);
      return;
    }
    Result result = ReadFolder(path, context.CancelFlag());
    if (context.Cancelled())
      return;
    sort.Apply(result.entries);
    result.entries.squeeze();
    context.Post([this, generation, result = std::move(result)]() mutable {
      Q_EMIT Listed(generation, std::move(result.entries), result.error);
    });
  });
}
