/*
 * Checks entry names as plain text and link targets against the folders and links now on disk.
 * SafeRelativePath comes first, since LinkStaysInside takes its result as the link's place and
 * needs the folders there to exist. LinkStaysInside then follows the target one component at a
 * time, and IsBelow compares resolved locations.
 */
#include "modules/archivers/support/SafePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <vector>

namespace arc {

namespace {

constexpr int kMaxLinkDepth = 40;  // as the system's own limit

bool IsAbsolute(const std::string& path) {
  if (path.empty())
    return false;
  if (path[0] == '/' || path[0] == '\\')
    return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer))
    return {};
  return buffer;
}

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    if (end > start)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool SafeRelativePath(const std::string& entryPath, std::string& relative) {
  if (entryPath.empty() || entryPath.find('\0') != std::string::npos || IsAbsolute(entryPath))
    return false;
  std::string normal = entryPath;
  // Done before splitting, since Split knows only '/': "a\..\b" must show its ".." as a part.
  for (char& c : normal)
    if (c == '\\')
      c = '/';
  relative.clear();
  for (const std::string& part : Split(normal)) {
    if (part == "..")
      return false;
    if (part == ".")
      continue;
    if (!relative.empty())
      relative += '/';
    relative += part;
  }
  return true;
}

bool LinkStaysInside(const std::string& root, const std::string& linkRelative, const std::string& target) {
  if (target.empty() || target.find('\0') != std::string::npos || target[0] == '/')
    return false;
  const std::string realRoot = RealPath(root);
  if (realRoot.empty())
    return false;
  const auto slash = linkRelative.rfind('/');
  const std::string folder = RealPath(slash == std::string::npos ? root : root + "/" + linkRelative.substr(0, slash));
  // The link's own folder may be reached through another link that leads out of root.
  if (folder.empty() || !IsBelow(realRoot, folder))
    return false;

  // Where the resolution stands, below root; "firm" parts are real folders
  // reached without a link, the only ones ".." may leave.
  struct Part {
    std::string name;
    bool firm;
  };
  std::vector<Part> at;
  for (const std::string& name : Split(folder.substr(realRoot.size())))
    at.push_back({name, true});
  struct Pending {
    std::string name;
    bool viaLink;
  };
  std::deque<Pending> pending;
  for (const std::string& name : Split(target))
    pending.push_back({name, false});
  int links = 0;
  while (!pending.empty()) {
    const Pending next = pending.front();
    pending.pop_front();
    if (next.name == ".")
      continue;
    if (next.name == "..") {
      // An empty list means the position is root itself. For a link at "d/l", target "../x"
      // removes "d" and ends at "x", while "../../x" is refused.
      if (at.empty() || !at.back().firm)
        return false;
      at.pop_back();
      continue;
    }
    std::string here = realRoot;
    for (const Part& part : at)
      here += "/" + part.name;
    here += "/" + next.name;
    struct stat st {};
    if (lstat(here.c_str(), &st) != 0) {
      // A missing part may still be created later, as a link for instance, so it is not firm.
      at.push_back({next.name, false});
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      // Counted over the whole resolution, which also ends links that point at each other.
      if (++links > kMaxLinkDepth)
        return false;
      char buffer[PATH_MAX];
      const ssize_t n = readlink(here.c_str(), buffer, sizeof buffer);
      // A result that fills the buffer may have been shortened.
      if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] == '/')
        return false;
      const std::vector<std::string> expansion = Split(std::string(buffer, static_cast<size_t>(n)));
      // Pushed in reverse to keep their order: "a/b" ahead of a waiting "c" leaves a, b, c.
      for (auto it = expansion.rbegin(); it != expansion.rend(); ++it)
        pending.push_front({*it, true});
      continue;
    }
    at.push_back({next.name, !next.viaLink && S_ISDIR(st.st_mode)});
  }
  return true;
}

bool IsBelow(const std::string& root, const std::string& path) {
  const std::string realRoot = RealPath(root);
  const std::string realPath = RealPath(path);
  if (realRoot.empty() || realPath.empty())
    return false;
  if (realPath == realRoot)
    return true;
  // The closing slash keeps "/a/bc" from passing as below "/a/b"; root "/" already has it.
  const std::string prefix = realRoot == "/" ? realRoot : realRoot + "/";
  return realPath.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace arc
