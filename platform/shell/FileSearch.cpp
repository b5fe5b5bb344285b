/*
 * Searches a folder tree with one walking thread and, when contained text is asked for, a set of
 * reader threads. The walk tests name, size and date, then either reports a match at once or puts
 * it into a bounded queue from which the readers take files, read them and test the text. Both
 * ways end in one locked report, so the callback is never entered twice at a time. Closing the
 * queue after the walk lets the readers finish what is left, and the counts are returned once they
 * have been joined. A cancel is polled throughout.
 */
#include "platform/shell/FileSearch.h"

#include "platform/FileName.h"

#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Owns the stream from fdopendir, and with it the descriptor. When fdopendir failed, dir is null
// and the descriptor is still the caller's to close.
struct DirCloser {
  DIR* dir;
  ~DirCloser() {
    if (dir)
      ::closedir(dir);
  }
};

// Kanji, hiragana and Japanese punctuation: folding leaves them as they are
// and turns nothing else into them.
bool IsFoldInvariant(QChar c) {
  // U+3000, U+309B and U+309C lie outside these ranges, so a text holding one of them takes the
  // decoding path when folding.
  const char16_t u = c.unicode();
  return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3041 && u <= 0x309A) ||
         (u >= 0x309D && u <= 0x309F) || (u >= 0x3001 && u <= 0x303F);
}

// A null flag means the search cannot be cancelled. Relaxed order is enough, as the flag is merely
// polled and no other data is read on the strength of it.
bool IsCancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

FoundFile FoundFrom(const QString& path, const struct stat& info) {
  FoundFile file;
  file.path = path;
  file.size = S_ISDIR(info.st_mode) ? -1 : info.st_size;
  file.mtimeSecs = info.st_mtim.tv_sec;
  file.mode = info.st_mode;
  file.isDir = S_ISDIR(info.st_mode);
  return file;
}

// Both ends of each range are inclusive. Unset dates are the smallest and largest qint64, so they
// need no case of their own.
bool PassesSizeAndDate(const FileSearchCriteria& criteria, const FoundFile& file) {
  if (file.mtimeSecs < criteria.modifiedFrom || file.mtimeSecs > criteria.modifiedTo)
    return false;
  if (criteria.minSize < 0 && criteria.maxSize < 0)
    return true;
  // A size range asks for files; folders have no size of their own here.
  if (file.isDir)
    return false;
  return (criteria.minSize < 0 || file.size >= criteria.minSize) &&
         (criteria.maxSize < 0 || file.size <= criteria.maxSize);
}

// Files whose text is to be looked at, handed from the walk to the readers.
class TextQueue {
public:
  // The limit makes a fast walk wait for slow readers instead of piling up paths in memory.
  explicit TextQueue(std::size_t limit) : limit_(limit) {}
  void Push(FoundFile&& file, const std::atomic<bool>* cancel) {
    std::unique_lock lock(mutex_);
    // A cancel notifies nobody here; the wait ends because the readers go on popping. Once
    // cancelled, the file is queued even past the limit and a reader discards it.
    room_.wait(lock, [&] { return queue_.size() < limit_ || IsCancelled(cancel); });
    queue_.push_back(std::move(file));
    ready_.notify_one();
  }
  bool Pop(FoundFile& file) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
    // Empty after the wait means closed as well, so files queued before Close are still handed out
    // before any reader gets false.
    if (queue_.empty())
      return false;
    file = std::move(queue_.front());
    queue_.pop_front();
    room_.notify_one();
    return true;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<FoundFile> queue_;
  std::size_t limit_;
  bool closed_ = false;
};

// Good for one Run, since the queue stays closed and the visited folders and counts are kept. It
// holds references to criteria and found, which must outlive it.
class Walk {
public:
  Walk(const FileSearchCriteria& criteria, const std::atomic<bool>* cancel,
       const std::function<void(FoundFile&&)>& found)
      : criteria_(criteria), pattern_(criteria.namePattern, criteria.fold), cancel_(cancel), found_(found) {}

  FileSearchCounts Run() {
    // hardware_concurrency may return 0 when the number of cores is unknown, hence at least one
    // reader. Without a text no thread is started.
    const int readers =
        criteria_.text.isEmpty()
            ? 0
            : (criteria_.readers > 0 ? criteria_.readers : std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
      threads.emplace_back([this] { ReadTexts(); });

    // An explicit stack instead of recursion, so a deep tree cannot exhaust the thread's stack.
    std::vector<QByteArray> pending{FileName::Encode(criteria_.folder)};
    while (!pending.empty() && !IsCancelled(cancel_)) {
      QByteArray folder = std::move(pending.back());
      pending.pop_back();
      ReadFolder(folder, pending);
    }
    // Must come before the joins: readers waiting on an empty queue end only when it is closed.
    queue_.Close();
    for (std::thread& thread : threads)
      thread.join();
    counts_.cancelled = IsCancelled(cancel_);
    return counts_;
  }

private:
  void ReadFolder(const QByteArray& folder, std::vector<QByteArray>& pending) {
    // Identity and entries are both taken from this one descriptor, so a folder swapped meanwhile
    // cannot be mistaken for another.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    struct stat self {};
    if (fd < 0 || ::fstat(fd, &self) != 0) {
      if (fd >= 0)
        ::close(fd);
      ++counts_.unreadable;
      return;
    }
    // The device is part of the key because inode numbers repeat across file systems. A folder
    // reached a second way is counted in loops, and its content is reported under the first path
    // alone.
    if (!visited_.insert({self.st_dev, self.st_ino}).second) {
      ::close(fd);
      ++counts_.loops;
      return;
    }
    const DirCloser dir{::fdopendir(fd)};
    if (!dir.dir) {
      ::close(fd);
      ++counts_.unreadable;
      return;
    }
    ++counts_.folders;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    std::vector<QByteArray> children;
    while (const dirent* entry = ::readdir(dir.dir)) {
      if (IsCancelled(cancel_))
        return;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
        continue;
      // A hidden folder is skipped with everything below it.
      if (name[0] == '.' && !criteria_.hidden)
        continue;
      const QString text = FileName::Decode(name);
      const bool nameMatches = pattern_.Matches(text);
      bool isDir = entry->d_type == DT_DIR;
      // A link may lead to a folder, and some file systems leave the type unknown; both need a
      // stat to decide.
      const bool mayBeDir = isDir || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
      if (!nameMatches && !(mayBeDir && criteria_.subfolders))
        continue;
      struct stat info {};
      // A folder whose name does not match is merely walked, so it needs no stat; info stays
      // zeroed and is not read.
      bool known = isDir && !nameMatches;
      if (!known) {
        // Links are followed: a link to a folder is walked (loops are caught
        // by the folder's identity), a link to a file reports its target.
        if (::fstatat(dirfd(dir.dir), name, &info, 0) != 0 &&
            ::fstatat(dirfd(dir.dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
          continue;
        // A dangling link got here through the second stat: it is no folder, but can still be
        // found by name.
        isDir = S_ISDIR(info.st_mode);
      }
      if (isDir && criteria_.subfolders)
        children.push_back(prefix + name);
      if (!nameMatches)
        continue;
      FoundFile file = FoundFrom(FileName::Decode(prefix + name), info);
      if (!PassesSizeAndDate(criteria_, file))
        continue;
      if (criteria_.text.isEmpty()) {
        Report(std::move(file));
      } else if (S_ISREG(info.st_mode) && file.size <= FileSearch::kMaxTextBytes) {
        queue_.Push(std::move(file), cancel_);
      }
    }
    // Depth first, in the order readdir gave, by popping from the back.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      pending.push_back(std::move(*it));
  }

  void ReadTexts() {
    FoundFile file;
    while (queue_.Pop(file)) {
      // Goes on popping instead of leaving, so that a walk waiting for room in the queue is
      // released.
      if (IsCancelled(cancel_))
        continue;
      const RegularFileRead read = ReadRegularFile(file.path, FileSearch::kMaxTextBytes);
      if (read.result == RegularFileRead::Read && FileSearch::ContainsText(read.data, criteria_.text, criteria_.fold))
        Report(std::move(file));
    }
  }

  // The callback runs under the lock, so a slow one holds up all readers.
  void Report(FoundFile&& file) {
    std::lock_guard lock(reportMutex_);
    ++counts_.found;
    found_(std::move(file));
  }

  const FileSearchCriteria& criteria_;
  const SearchPattern pattern_;
  const std::atomic<bool>* cancel_;
  const std::function<void(FoundFile&&)>& found_;
  FileSearchCounts counts_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  TextQueue queue_{4096};
  std::mutex reportMutex_;
};

}  // namespace

FileSearchCounts FileSearch::Run(const FileSearchCriteria& criteria, const std::atomic<bool>* cancel,
                                 const std::function<void(FoundFile&&)>& found) {
  return Walk(criteria, cancel, found).Run();
}

bool FileSearch::ContainsText(const QByteArray& data, const QString& text, bool fold) {
  if (text.isEmpty())
    return true;
  const TextFormat format = TextCodec::Detect(data);
  // No UTF-8 character's bytes occur inside another's, so a byte match is a true character match.
  if (format.encoding == TextFormat::Utf8) {
    // UTF-8 matches byte for byte, which spares decoding most files; with
    // folding too when no other character folds to those of the text.
    if (!fold || std::all_of(text.begin(), text.end(), IsFoldInvariant))
      return QByteArrayMatcher(text.toUtf8()).indexIn(data) >= 0;
    // The byte order mark takes three bytes and is no part of the text.
    const QString decoded = QString::fromUtf8(format.bom ? data.mid(3) : data);
    return SearchPattern::Folded(decoded).contains(SearchPattern::Folded(text));
  }
  TextFormat decodedFormat = format;
  const QString decoded = TextCodec::Decode(data, decodedFormat);
  if (!fold)
    return decoded.contains(text);
  return SearchPattern::Folded(decoded).contains(SearchPattern::Folded(text));
}
