#include "modules/archivers/support/SafePath.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace arc {

namespace {

bool SplitComponents(const std::string& path, std::vector<std::string>& parts) {
  std::string current;
  auto flush = [&]() -> bool {
    if (current == "..") return false;
    if (!current.empty() && current != ".") parts.push_back(current);
    current.clear();
    return true;
  };
  for (char c : path) {
    if (c == '\0') return false;
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      current += c;
    }
  }
  return flush();
}

bool IsAbsolute(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return {};
  return buffer;
}

}  // namespace

bool SafeRelativePath(const std::string& entryPath, std::string& relative) {
  if (IsAbsolute(entryPath)) return false;
  std::vector<std::string> parts;
  if (!SplitComponents(entryPath, parts) || parts.empty()) return false;
  relative.clear();
  for (const auto& part : parts) {
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  return true;
}

bool SafeLinkTarget(const std::string& target) {
  if (target.empty() || IsAbsolute(target)) return false;
  std::vector<std::string> parts;
  return SplitComponents(target, parts);
}

bool IsBelow(const std::string& root, const std::string& path) {
  const std::string realRoot = RealPath(root);
  const std::string realPath = RealPath(path);
  if (realRoot.empty() || realPath.empty()) return false;
  if (realPath == realRoot) return true;
  const std::string prefix = realRoot == "/" ? realRoot : realRoot + "/";
  return realPath.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace arc
