/*
 * Turns the names of an add command into a flat list of disk paths, each paired with its path in
 * the archive. A plain name goes straight to AddPath, while a name with wildcards is expanded by
 * glob first and its matches go the same way. AddPath stores what it finds and hands folders to
 * Walk, which calls AddPath for the children, so the two recurse through a tree together. One
 * Collector serves a whole call, so duplicates are caught across names as well as within one.
 * CollectAdditions wraps this for commands, turning failures into error codes and log lines.
 */
#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/FileCollector.h"

#include <dirent.h>
#include <unistd.h>
#include <glob.h>

#include <algorithm>
#include <set>

#include "modules/archivers/ArchiverApi.h"
#include "modules/archivers/support/NameFilter.h"

namespace arc {

namespace {

class Collector {
public:
  Collector(const CollectOptions& options, std::vector<SourceFile>& files) : options_(options), files_(files) {}

  // explicitName marks a path given without wildcards: if it is missing the call fails, and it is
  // taken even when hidden. Paths from glob or Walk that have vanished since are passed over.
  // Anything that is neither a folder nor a regular file, such as a socket, is left out without an
  // error.
  bool AddPath(const std::string& relative, bool explicitName, std::string& error) {
    const std::string disk = DiskPath(relative);
    struct stat st {};
    if (stat(disk.c_str(), &st) != 0) {
      if (explicitName) {
        error = "not found: " + relative;
        return false;
      }
      return true;
    }
    // Returning before the folder branch drops a hidden folder with everything below it.
    if (!explicitName && !options_.includeHidden && IsHidden(relative))
      return true;
    if (S_ISDIR(st.st_mode)) {
      if (options_.folderEntries && options_.keepPaths)
        Store(disk, relative, true, st);
      if (options_.recurse)
        return Walk(relative, error);
      return true;
    }
    if (S_ISREG(st.st_mode))
      Store(disk, relative, false, st);
    return true;
  }

private:
  std::string DiskPath(const std::string& relative) const {
    if (!relative.empty() && relative[0] == '/')
      return relative;
    if (options_.base.empty())
      return relative;
    return options_.base.back() == '/' ? options_.base + relative : options_.base + "/" + relative;
  }

  static bool IsHidden(const std::string& relative) {
    const auto slash = relative.rfind('/');
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return name.size() > 1 && name[0] == '.' && name != "..";
  }

  void Store(const std::string& disk, const std::string& relative, bool directory, const struct stat& st) {
    std::string stored = relative;
    // Absolute names lose their leading slashes: "/etc/hosts" is stored as "etc/hosts". It takes a
    // loop because Walk below "/" would build "//etc".
    while (!stored.empty() && stored[0] == '/')
      stored.erase(0, 1);
    if (!options_.keepPaths) {
      const auto slash = stored.rfind('/');
      if (slash != std::string::npos)
        stored = stored.substr(slash + 1);
    }
    // Without paths, "a/x.txt" and "b/x.txt" both become "x.txt", and just the first is stored.
    if (stored.empty() || !seen_.insert(stored).second)
      return;
    SourceFile file;
    file.diskPath = disk;
    file.storedName = stored;
    file.isDirectory = directory;
    file.info = st;
    files_.push_back(std::move(file));
  }

  bool Walk(const std::string& relative, std::string& error) {
    const std::string disk = DiskPath(relative);
    DIR* dir = opendir(disk.c_str());
    if (!dir) {
      error = "cannot read the folder " + relative;
      return false;
    }
    // The folder is read to its end and closed before any recursion, so a deep tree does not hold
    // one open descriptor per level. Sorting makes the order independent of the file system.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      const std::string child = relative + "/" + name;
      struct stat st {};
      if (lstat(DiskPath(child).c_str(), &st) != 0)
        continue;
      // Links to folders are not followed, so a loop cannot trap the walk.
      if (S_ISLNK(st.st_mode) && stat(DiskPath(child).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        continue;
      if (!AddPath(child, false, error))
        return false;
    }
    return true;
  }

  const CollectOptions& options_;
  std::vector<SourceFile>& files_;
  std::set<std::string> seen_;
};

// The prefix ends in '/', so with base "/data" the path "/data/a.txt" becomes "a.txt" but
// "/database/a.txt" stays whole.
std::string StripBase(const std::string& path, const std::string& base) {
  if (base.empty())
    return path;
  const std::string prefix = base.back() == '/' ? base : base + "/";
  if (path.compare(0, prefix.size(), prefix) == 0)
    return path.substr(prefix.size());
  return path;
}

}  // namespace

bool CollectFiles(const std::vector<std::string>& names, const CollectOptions& options, std::vector<SourceFile>& files,
                  std::string& error) {
  Collector collector(options, files);
  for (const auto& original : names) {
    std::string name = NormalizeEntryName(original);
    if (name.empty())
      continue;
    if (!HasWildcard(name)) {
      if (!collector.AddPath(name, true, error))
        return false;
      continue;
    }
    // "*.*" means every file, as on the archivers' own platform.
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "*.*") == 0)
      name.replace(name.size() - 3, 3, "*");
    const std::string base =
        options.base.empty() ? std::string() : (options.base.back() == '/' ? options.base : options.base + "/");
    const std::string pattern = name[0] == '/' ? name : base + name;
    glob_t matches{};
    const int flags = options.includeHidden ? GLOB_PERIOD : 0;
    const int rc = glob(pattern.c_str(), flags, nullptr, &matches);
    if (rc == 0) {
      for (size_t i = 0; i < matches.gl_pathc; ++i) {
        const std::string match = matches.gl_pathv[i];
        const auto slash = match.rfind('/');
        const std::string last = slash == std::string::npos ? match : match.substr(slash + 1);
        if (last == "." || last == "..")
          continue;
        // glob returned the base as part of the match; it comes off here because DiskPath puts it
        // back and the stored name must not contain it.
        if (!collector.AddPath(name[0] == '/' ? match : StripBase(match, options.base), false, error)) {
          globfree(&matches);
          return false;
        }
      }
    }
    globfree(&matches);
  }
  return true;
}

int CollectAdditions(const std::vector<std::string>& names, const CollectOptions& options,
                     std::vector<SourceFile>& files, std::string& log) {
  if (!options.base.empty() && access(options.base.c_str(), F_OK) != 0)
    return ARC_ERROR_FOLDER;
  std::string error;
  if (!CollectFiles(names, options, files, error)) {
    AppendLogLine(log, error);
    return ARC_ERROR_NO_FILES;
  }
  if (files.empty()) {
    log += "nothing to add\n";
    return ARC_ERROR_NO_FILES;
  }
  return 0;
}

}  // namespace arc
