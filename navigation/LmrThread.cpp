/*
 * Walks the launcher folders depth first and returns them as a tree. StartScan runs Scan on the
 * worker and posts the tree back; Scan gives each of the two folders a Walk of its own, so the
 * entry limit and the open branch are counted separately for each. AddFolder calls itself for
 * sub-folders and carries the shared state in Walk.
 */
#include "navigation/LmrThread.h"

#include "core/Useful_R.h"
#include "platform/FileName.h"
#include "platform/KvError.h"
#include "platform/ShellLink.h"
#include "platform/shell/FolderLister.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// Device and inode together name a folder whatever path leads to it; an inode number alone may
// repeat on another device.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

bool IdOf(const QString& path, FolderId* id) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder gets the id of that folder, which is what
  // the loop check needs.
  if (::stat(FileName::Encode(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    return false;
  *id = {st.st_dev, st.st_ino};
  return true;
}

QString CaptionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot at the front is no extension: ".profile" stays whole, "a.tar.gz" becomes "a.tar". Folder
  // names are cut the same way.
  return dot > 0 ? name.left(dot) : name;
}

struct Walk {
  bool follow;
  const std::atomic<bool>* cancel;
  int entries = 0;
  // The folders open on the branch being walked: a folder met again through
  // a shortcut or a symbolic link is not opened a second time.
  std::vector<FolderId> open;

  // Tested before a folder is read and before each entry is added, so cancelling or reaching the
  // limit leaves a shorter but well-formed tree.
  bool Stopped() const { return (cancel && cancel->load()) || entries >= TLmrThread::kMaxEntries; }

  // Where an entry leads: itself, or with follow the target of a shortcut.
  // A shortcut that cannot be read stays an entry like any file.
  QString TestPath(const QString& path) const {
    if (!follow || !ShellLink::IsLinkFile(path))
      return path;
    try {
      const QString target = ResolveLink(path);
      return target.isEmpty() ? path : target;
    } catch (const KvError&) {
      return path;
    }
  }

  std::vector<TLanchEntry> AddFolder(const QString& dir) {
    std::vector<TLanchEntry> result;
    FolderId id{};
    // A folder already open on this branch returns no children; its entry is still listed by the
    // caller.
    if (Stopped() || !IdOf(dir, &id) || std::find(open.begin(), open.end(), id) != open.end())
      return result;
    const FolderLister::Result listing = FolderLister::ReadFolder(dir, cancel);
    struct Found {
      QString name, path, target;
    };
    std::vector<Found> folders, files;
    const QString prefix = IncludeBackslash(dir);
    for (const FolderEntry& entry : listing.entries) {
      const QString path = prefix + entry.name;
      const QString target = TestPath(path);
      // An equal path means there was no shortcut to follow, so the type comes from the listing
      // and needs no further look at the disk.
      if (target == path) {
        if (S_ISLNK(entry.mode))
          continue;  // a symbolic link that leads nowhere
        (entry.isDir ? folders : files).push_back({entry.name, path, path});
      } else if (FileName::IsFolder(target)) {
        // The path stays that of the shortcut, while the target is what AddFolder opens. A
        // shortcut whose target is gone falls through both tests and is left out.
        folders.push_back({entry.name, path, target});
      } else if (FileName::Exists(target)) {
        files.push_back({entry.name, path, target});
      }
    }
    const auto byName = [](const Found& a, const Found& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    open.push_back(id);
    for (std::vector<Found>* group : {&folders, &files})
      for (const Found& found : *group) {
        // The break leaves the inner loop only; the files group then stops at its first entry by
        // the same test.
        if (Stopped())
          break;
        // Counted before its children, so a large first sub-folder can use up the limit for the
        // folders after it.
        ++entries;
        TLanchEntry item{CaptionOf(found.name), found.path, {}};
        if (group == &folders)
          item.children = AddFolder(found.target);
        result.push_back(std::move(item));
      }
    // Removed again on the way out, so the same folder may appear on two separate branches, though
    // not inside itself.
    open.pop_back();
    return result;
  }
};

}  // namespace

TLmrThread::TLmrThread(QObject* parent) : Job(QStringLiteral("TLmrThread"), parent, QThread::IdlePriority) {}

void TLmrThread::StartScan(const QString& folder, bool link, const QString& builtInFolder) {
  // The arguments are captured by value, because the job runs after this call has returned.
  Start([this, folder, link, builtInFolder](const Context& context) {
    auto tree = std::make_shared<TLanchTree>(Scan(folder, link, builtInFolder, context.CancelFlag()));
    // A cancelled scan may have stopped halfway, so its tree is dropped.
    if (context.Cancelled())
      return;
    context.Post([this, tree] { Q_EMIT Scanned(tree); });
  });
}

TLanchTree TLmrThread::Scan(const QString& folder, bool link, const QString& builtInFolder,
                            const std::atomic<bool>* cancel) {
  TLanchTree tree;
  if (!folder.isEmpty() && FileName::IsFolder(folder)) {
    Walk user{link, cancel};
    tree.user = user.AddFolder(folder);
  }
  if (FolderHasEntries(builtInFolder)) {
    Walk builtIn{false, cancel};
    tree.builtIn = builtIn.AddFolder(builtInFolder);
  }
  return tree;
}
