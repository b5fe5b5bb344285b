/*
 * Matches entry paths against a command's names, after both have gone through the same
 * normalization.
 */
#include "modules/archivers/support/NameFilter.h"

#include <fnmatch.h>
#include <strings.h>

namespace arc {

std::string NormalizeEntryName(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == '\\')
      c = '/';
  // Repeated, so "././a" becomes "a"; a name of just "./" ends up empty.
  while (out.size() >= 2 && out[0] == '.' && out[1] == '/')
    out.erase(0, 2);
  while (!out.empty() && out.back() == '/')
    out.pop_back();
  return out;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

NameFilter::NameFilter(const std::vector<std::string>& names, bool fullPath) : fullPath_(fullPath) {
  for (const auto& name : names) {
    const std::string pattern = NormalizeEntryName(name);
    if (pattern == "*" || pattern == "*.*") {
      // One catch-all name makes the others irrelevant, so the patterns gathered so far are
      // dropped.
      patterns_.clear();
      all_ = true;
      return;
    }
    if (!pattern.empty())
      patterns_.push_back(pattern);
  }
  // Names that normalize to nothing, such as "/", leave no pattern and therefore select
  // everything.
  all_ = patterns_.empty();
}

bool NameFilter::MatchesPatterns(const std::string& entryPath) const {
  const std::string path = NormalizeEntryName(entryPath);
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const auto& pattern : patterns_) {
    const bool bare = pattern.find('/') == std::string::npos;
    if (HasWildcard(pattern)) {
      // Without FNM_PATHNAME a '*' also crosses '/', so "*.txt" matches "docs/a.txt" even with
      // full-path matching.
      if (fnmatch(pattern.c_str(), path.c_str(), FNM_CASEFOLD) == 0)
        return true;
      if (!fullPath_ && bare && fnmatch(pattern.c_str(), base.c_str(), FNM_CASEFOLD) == 0)
        return true;
      continue;
    }
    if (strcasecmp(pattern.c_str(), path.c_str()) == 0)
      return true;
    // The separator check keeps whole folder names apart: "docs" selects "docs/a.txt" but not
    // "docs2/a.txt".
    if (path.size() > pattern.size() && path[pattern.size()] == '/' &&
        strncasecmp(pattern.c_str(), path.c_str(), pattern.size()) == 0)
      return true;
    if (!fullPath_ && bare && strcasecmp(pattern.c_str(), base.c_str()) == 0)
      return true;
  }
  return false;
}

}  // namespace arc
