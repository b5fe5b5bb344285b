/*
 * Copies, moves, trashes, restores, deletes and renames files, reporting to an optional job
 * context. Each batch call makes a Tally, sets totals, then takes the paths in turn, sorting
 * results into done and failed; one failure does not stop the batch, while a cancel leaves the
 * remaining paths in neither list. Paste tries a rename first when moving and falls back to copy
 * and delete across devices. The tree helpers work relative to open folder descriptors and treat
 * links as links. New names are created so that an existing target is refused.
 */
#include "platform/shell/FileOperations.h"

#include "platform/FileName.h"

#include "platform/shell/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString Reason(int error) { return QString::fromLocal8Bit(strerror(error)); }

QString Failure(const QString& path, const QString& reason) {
  return FileName::Display(QFileInfo(path).fileName()) + QStringLiteral(": ") + reason;
}

// Progress of one operation, reported through the job's context (if any).
class Tally {
public:
  explicit Tally(const Job::Context* context) : context_(context) {}

  // Without a context nothing can cancel, so the operations also work when called directly,
  // outside a job.
  bool Cancelled() const { return context_ && context_->Cancelled(); }
  void SetTotals(qint64 items, qint64 bytes) {
    progress_.totalItems = items;
    progress_.totalBytes = bytes;
    Report();
  }
  void Begin(const QString& name) {
    progress_.item = name;
    Report();
  }
  void AddBytes(qint64 bytes) {
    progress_.bytes += bytes;
    Report();
  }
  void ItemDone() {
    ++progress_.items;
    Report();
  }

private:
  void Report() {
    if (context_)
      context_->Report(progress_);
  }

  // Borrowed and possibly null; it must outlive the tally.
  const Job::Context* context_;
  Job::Progress progress_;
};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The names in a folder, without "." and "..".
std::vector<std::string> NamesIn(int fd) {
  // The full list is gathered before it is returned, so RemoveAt can delete entries without
  // disturbing a running readdir.
  std::vector<std::string> names;
  // closedir closes the descriptor it was given, so it gets a duplicate and the caller's fd stays
  // open. Both share one read position: fd should be freshly opened, since a second listing would
  // start where the first ended.
  const int copy = dup(fd);
  if (copy < 0)
    return names;
  DirHandle dir(fdopendir(copy));
  if (!dir) {
    // fdopendir takes over the descriptor only on success, so it is closed by hand here.
    close(copy);
    return names;
  }
  while (dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
      names.emplace_back(name);
  }
  return names;
}

// Owns a file descriptor; a negative value means there is none, so the result of a failed open can
// be wrapped directly.
class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0)
      close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and tells whether the close succeeded (a write error can surface here).
  bool Close() {
    // Gives up the descriptor before closing, so neither a second Close nor the destructor closes
    // a number that may have been reused. With nothing open it reports success.
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || close(fd) == 0;
  }

private:
  int fd_;
};

// Removes name (a tree, not following links) below parentFd; stops early
// only when tally says cancelled.
bool RemoveAt(int parentFd, const char* name, Tally* tally) {
  struct stat st;
  // An entry that is already gone counts as removed. The link itself is examined, not its target,
  // so a link to a folder is unlinked like a file.
  if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    // O_NOFOLLOW makes the open fail if the name has become a link since it was examined, so the
    // removal does not wander into another tree.
    Fd fd(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
      return false;
    bool ok = true;
    for (const std::string& child : NamesIn(fd.get())) {
      if (tally && tally->Cancelled())
        return false;
      // The call stands before "&& ok" so that the other children are still removed after one has
      // failed.
      ok = RemoveAt(fd.get(), child.c_str(), tally) && ok;
    }
    // A folder must be empty to be removed, so this is tried only if its children all went.
    return ok && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
  }
  return unlinkat(parentFd, name, 0) == 0;
}

bool RemoveTree(const QString& path, Tally* tally = nullptr) {
  // AT_FDCWD lets the same recursion start from a whole path; the encoded bytes live until the
  // call has returned.
  return RemoveAt(AT_FDCWD, FileName::Encode(path).constData(), tally);
}

// Entries and bytes below (and including) path, for the progress totals.
void Measure(int parentFd, const char* name, qint64* items, qint64* bytes, const Tally& tally, int depth = 0) {
  struct stat st;
  // Entries that cannot be examined are left out without an error, since the sums serve only the
  // progress display. The depth limit bounds recursion and the descriptors held open, one per
  // level.
  if (depth > 256 || tally.Cancelled() || fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return;
  // The folder counts too, as CopyAt reports one item per entry: a folder with files of 10 and 20
  // bytes gives 3 items and 30 bytes.
  ++*items;
  if (S_ISREG(st.st_mode))
    *bytes += st.st_size;
  if (!S_ISDIR(st.st_mode))
    return;
  Fd fd(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() >= 0)
    for (const std::string& child : NamesIn(fd.get()))
      Measure(fd.get(), child.c_str(), items, bytes, tally, depth + 1);
}

enum class Copied { Done, Failed, Cancelled };

// 1 MiB. Cancel is checked and progress reported once per chunk, so a larger value makes both
// slower to react.
constexpr size_t kChunk = 1 << 20;

Copied CopyFileAt(int sourceParent, const char* sourceName, int targetParent, const char* targetName,
                  const struct stat& st, Tally& tally, std::vector<char>& buffer, QString* reason) {
  Fd in(openat(sourceParent, sourceName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) {
    *reason = Reason(errno);
    return Copied::Failed;
  }
  // O_EXCL refuses an existing target. Access stays with the owner until the content is complete;
  // the source's mode is set at the end.
  Fd out(openat(targetParent, targetName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) {
    *reason = Reason(errno);
    return Copied::Failed;
  }
  // Removes the partial target, so it may be used only after the open above has created it. The
  // error comes by value because Close and unlinkat can change errno; 0 stands for a cancel, which
  // sets no reason.
  auto fail = [&](int error) {
    out.Close();
    unlinkat(targetParent, targetName, 0);
    if (error == 0)
      return Copied::Cancelled;
    *reason = Reason(error);
    return Copied::Failed;
  };
  // The buffer is passed through the whole tree, so it is allocated for the first file and reused
  // after that.
  buffer.resize(kChunk);
  for (;;) {
    if (tally.Cancelled())
      return fail(0);
    const ssize_t got = read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return fail(errno);
    if (got == 0)
      break;
    // write may take fewer bytes than offered, so it is repeated from put until the chunk is
    // through.
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = write(out.get(), buffer.data() + put, size_t(got - put));
      if (wrote < 0 && errno == EINTR)
        continue;
      if (wrote < 0)
        return fail(errno);
      put += wrote;
    }
    tally.AddBytes(got);
  }
  // Times are set after the last write, which would change them again. The mask drops the
  // set-user, set-group and sticky bits. Neither result is checked, so a file system that cannot
  // store modes or times does not fail the copy.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  fchmod(out.get(), st.st_mode & 0777);
  futimens(out.get(), times);
  // Some write errors show up only at close. fail can still call Close, which then has nothing
  // left to close.
  if (!out.Close())
    return fail(errno);
  return Copied::Done;
}

// Copies a file, a link or a whole folder; target must not exist. On
// failure or cancel the partial copy is removed (reason says why it failed).
Copied CopyAt(int sourceParent, const char* sourceName, int targetParent, const char* targetName, Tally& tally,
              std::vector<char>& buffer, QString* reason, int depth = 0) {
  if (tally.Cancelled())
    return Copied::Cancelled;
  struct stat st;
  if (fstatat(sourceParent, sourceName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *reason = Reason(errno);
    return Copied::Failed;
  }
  Copied result = Copied::Done;
  if (S_ISLNK(st.st_mode)) {
    // Some links report a size of 0, so PATH_MAX is used for them.
    std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t length = readlinkat(sourceParent, sourceName, link.data(), link.size() - 1);
    // The link text is copied as it stands, so a relative link is resolved from its new place.
    if (length < 0 || symlinkat(std::string(link.data(), size_t(length)).c_str(), targetParent, targetName) != 0) {
      *reason = Reason(errno);
      return Copied::Failed;
    }
  } else if (S_ISREG(st.st_mode)) {
    result = CopyFileAt(sourceParent, sourceName, targetParent, targetName, st, tally, buffer, reason);
  } else if (S_ISDIR(st.st_mode)) {
    if (depth > 256) {
      *reason = Reason(ELOOP);
      return Copied::Failed;
    }
    Fd from(openat(sourceParent, sourceName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Created with owner rights so that children can be written even if the source folder is
    // read-only. A failure returns directly: the target may be an existing folder that must not be
    // removed.
    if (from.get() < 0 || mkdirat(targetParent, targetName, 0700) != 0) {
      *reason = Reason(errno);
      return Copied::Failed;
    }
    Fd to(openat(targetParent, targetName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (to.get() < 0) {
      *reason = Reason(errno);
      result = Copied::Failed;
    }
    for (const std::string& child : NamesIn(from.get())) {
      // One child that fails or is cancelled ends the copy of the whole tree, which is then
      // removed below.
      if (result != Copied::Done)
        break;
      result = CopyAt(from.get(), child.c_str(), to.get(), child.c_str(), tally, buffer, reason, depth + 1);
    }
    if (result != Copied::Done) {
      to.Close();
      // No tally is passed: after a cancel it would stop the clean-up at the first child.
      RemoveAt(targetParent, targetName, nullptr);
      return result;
    }
    // Comes after the children, because a mode without write permission would have kept them from
    // being created.
    fchmod(to.get(), st.st_mode & 0777);
  } else {
    *reason = QStringLiteral("特殊なファイルはコピーできません。");
    return Copied::Failed;
  }
  if (result == Copied::Done)
    tally.ItemDone();
  return result;
}

Copied CopyTree(const QString& source, const QString& target, Tally& tally, std::vector<char>& buffer,
                QString* reason) {
  return CopyAt(AT_FDCWD, FileName::Encode(source).constData(), AT_FDCWD, FileName::Encode(target).constData(), tally,
                buffer, reason);
}

bool SameDevice(const QString& a, const QString& b) {
  // The source is examined without following a link, since the link itself is what moves; the
  // folder is followed, since items land in its target. A failed lookup counts as different
  // devices.
  struct stat sa, sb;
  return lstat(FileName::Encode(a).constData(), &sa) == 0 && stat(FileName::Encode(b).constData(), &sb) == 0 &&
         sa.st_dev == sb.st_dev;
}

bool Inside(const QString& folder, const QString& tree) {
  // The added slash keeps "/a/bc" from counting as inside "/a/b". This compares text, so both
  // paths have to be cleaned first.
  return folder == tree || folder.startsWith(tree + QLatin1Char('/'));
}

}  // namespace

// Returns 0 or an errno value, EEXIST when the target is taken. Paste looks for EXDEV in it to
// decide on copying, so the code must be passed on unchanged.
int FileOperations::RenameNoReplace(const QString& from, const QString& to) {
  const QByteArray source = FileName::Encode(from);
  const QByteArray target = FileName::Encode(to);
  // The kernel checks for the target and renames in one step, so a file created in between is not
  // overwritten.
  if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // File systems without the flag: link() refuses an existing target too.
  struct stat st;
  if (lstat(source.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    // For a moment the file has both names; the old one is removed only once the new one exists.
    if (link(source.constData(), target.constData()) != 0)
      return errno;
    return unlink(source.constData()) == 0 ? 0 : errno;
  }
  // Folders cannot be hard-linked, so the target is looked up first; a plain rename would replace
  // an empty folder. lstat also notices a link whose target is missing.
  if (lstat(target.constData(), &st) == 0)
    return EEXIST;
  return rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// "a.txt" becomes "a (2).txt" and "a.tar.gz" becomes "a.tar (2).gz". A leading dot starts no
// extension, so ".rc" becomes ".rc (2)", and a folder "v1.0" becomes "v1.0 (2)". The name is free
// only at the time of the look; the rename or create that follows must still refuse an existing
// one.
QString FileOperations::FreeName(const QString& folder, const QString& name) {
  const QDir dir(folder);
  if (!FileName::Exists(dir.filePath(name)))
    return name;
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const bool hasExtension = dot > 0 && !FileName::IsFolder(dir.filePath(name));
  const QString base = hasExtension ? name.left(dot) : name;
  const QString extension = hasExtension ? name.mid(dot) : QString();
  for (int n = 2;; ++n) {
    const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension;
    if (!FileName::Exists(dir.filePath(candidate)))
      return candidate;
  }
}

QString FileOperations::FailureText(const QString& firstLine, const QStringList& failed) {
  return firstLine + QStringLiteral("\n\n") + failed.join(QLatin1Char('\n'));
}

FileOperations::Outcome FileOperations::Paste(const QStringList& sources, const QString& folder, bool cut,
                                              const Job::Context* context) {
  Outcome outcome;
  // Cleaned, as each source is below, because Inside and the same-folder test compare paths as
  // text.
  const QString destination = QDir::cleanPath(folder);
  if (!FileName::IsFolder(destination)) {
    for (const QString& source : sources)
      outcome.failed.append(Failure(source, QStringLiteral("貼り付け先のフォルダがありません。")));
    return outcome;
  }
  Tally tally(context);
  // A move within one file system is a rename: it counts as one item, its bytes do not move.
  qint64 items = 0;
  qint64 bytes = 0;
  for (const QString& source : sources) {
    if (cut && SameDevice(source, destination))
      ++items;
    else
      Measure(AT_FDCWD, FileName::Encode(source).constData(), &items, &bytes, tally);
  }
  tally.SetTotals(items, bytes);
  std::vector<char> buffer;
  for (const QString& raw : sources) {
    if (tally.Cancelled())
      break;
    const QString source = QDir::cleanPath(raw);
    const QFileInfo info(source);
    tally.Begin(FileName::Display(info.fileName()));
    struct stat st;
    // QFileInfo would look at the name with U+FFFD for bytes that are not UTF-8.
    if (lstat(FileName::Encode(source).constData(), &st) != 0) {
      outcome.failed.append(Failure(source, QStringLiteral("ファイルが見つかりません。")));
      continue;
    }
    // Otherwise the copy would be created within the very tree being read.
    if (S_ISDIR(st.st_mode) && Inside(destination, source)) {
      outcome.failed.append(Failure(source, QStringLiteral("フォルダをそれ自身の中に貼り付けることはできません。")));
      continue;
    }
    // Moving an item to the folder it is already in leaves it alone; FreeName would find its own
    // name taken and rename it. A copy goes on and gets a numbered name.
    if (cut && info.absolutePath() == destination) {
      outcome.done.append(source);
      tally.ItemDone();
      continue;
    }
    const QString target = destination + QLatin1Char('/') + FreeName(destination, info.fileName());
    if (cut) {
      const int error = RenameNoReplace(source, target);
      if (error == 0) {
        outcome.done.append(target);
        tally.ItemDone();
        continue;
      }
      // EXDEV means that a rename cannot cross to the target's file system, so it falls through to
      // the copy; other errors are final for this source.
      if (error != EXDEV) {
        outcome.failed.append(Failure(source, Reason(error)));
        continue;
      }
    }
    // Copy, or a move across devices: the source goes only once the copy is whole.
    QString reason;
    // On cancel the unfinished target has already been removed by CopyAt. Targets finished earlier
    // stay in done.
    const Copied copied = CopyTree(source, target, tally, buffer, &reason);
    if (copied == Copied::Cancelled)
      break;
    if (copied == Copied::Failed) {
      outcome.failed.append(Failure(source, reason));
      continue;
    }
    // Runs without the tally, so a cancel arriving now does not stop halfway through removing the
    // source of a complete copy.
    if (cut && !RemoveTree(source)) {
      outcome.failed.append(Failure(source, QStringLiteral("コピーしましたが、元のファイルを削除できません。")));
      continue;
    }
    // done holds the new paths here, as after a rename; an item moved to its own folder is listed
    // under its source path.
    outcome.done.append(target);
  }
  return outcome;
}

FileOperations::Outcome FileOperations::MoveToTrash(const QStringList& paths, const Job::Context* context) {
  Outcome outcome;
  Tally tally(context);
  // With no byte total the progress bar follows items. Each given path is one item, whatever a
  // folder contains.
  tally.SetTotals(paths.size(), 0);
  for (const QString& path : paths) {
    if (tally.Cancelled())
      break;
    tally.Begin(FileName::Display(QFileInfo(path).fileName()));
    QString reason;
    if (Trash::MoveToTrash(path, &reason))
      outcome.done.append(path);
    else
      outcome.failed.append(Failure(path, reason));
    // Failed paths count as well, so the count reaches the total unless the job is cancelled.
    tally.ItemDone();
  }
  return outcome;
}

FileOperations::Outcome FileOperations::RestoreFromTrash(const QStringList& paths, const Job::Context* context) {
  Outcome outcome;
  Tally tally(context);
  tally.SetTotals(paths.size(), 0);
  for (const QString& path : paths) {
    if (tally.Cancelled())
      break;
    tally.Begin(FileName::Display(QFileInfo(path).fileName()));
    // Preset for the case where ItemAt finds no record and Restore is not called.
    QString restored, reason = QStringLiteral("ごみ箱の記録がありません。");
    const std::optional<TrashedItem> item = Trash::ItemAt(path);
    if (item && Trash::Restore(*item, &restored, &reason))
      outcome.done.append(restored);
    else
      outcome.failed.append(Failure(path, reason));
    tally.ItemDone();
  }
  return outcome;
}

FileOperations::Outcome FileOperations::EmptyTrash(const Job::Context* context) {
  // Only deleted items have their trash record dropped; one that failed or was not reached keeps
  // it and can still be restored by its record.
  Outcome outcome = Delete(Trash::Contents(), context);
  for (const QString& path : std::as_const(outcome.done))
    Trash::ForgetInfo(path);
  return outcome;
}

FileOperations::Outcome FileOperations::Delete(const QStringList& paths, const Job::Context* context) {
  Outcome outcome;
  Tally tally(context);
  tally.SetTotals(paths.size(), 0);
  for (const QString& path : paths) {
    if (tally.Cancelled())
      break;
    tally.Begin(FileName::Display(QFileInfo(path).fileName()));
    // A folder cancelled partway goes into neither list, although some of its content may already
    // be gone. The tally is passed on so that a cancel takes effect between the children of a
    // large folder.
    if (!FileName::Exists(path))
      outcome.failed.append(Failure(path, QStringLiteral("ファイルが見つかりません。")));
    else if (RemoveTree(path, &tally))
      outcome.done.append(path);
    else if (!tally.Cancelled())
      outcome.failed.append(Failure(path, QStringLiteral("削除できません。")));
    tally.ItemDone();
  }
  return outcome;
}

bool FileOperations::Rename(const QString& path, const QString& newName, QString* errorText) {
  // errorText may be null, in which case only the result tells of the failure.
  auto fail = [errorText](const QString& text) {
    if (errorText)
      *errorText = text;
    return false;
  };
  const QFileInfo info(path);
  // An unchanged name succeeds without touching the disk; the rename would otherwise find the file
  // itself and report the name as taken.
  if (newName == info.fileName())
    return true;
  // A slash would move the file to another folder, and a null character would end the name early
  // in the system call. Trimming serves only the test for blank names; spaces around a name are
  // kept.
  if (newName.trimmed().isEmpty() || newName == QLatin1String(".") || newName == QLatin1String("..") ||
      newName.contains(QLatin1Char('/')) || newName.contains(QChar(0)))
    return fail(QStringLiteral("ファイル名に使えない名前です。"));
  const QString target = info.absolutePath() + QLatin1Char('/') + newName;
  const int error = RenameNoReplace(path, target);
  if (error == EEXIST)
    return fail(QStringLiteral("同じ名前のファイルが既にあります。"));
  if (error != 0)
    return fail(Reason(error));
  return true;
}
