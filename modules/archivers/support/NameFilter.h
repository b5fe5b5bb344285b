#pragma once
// Decides which archive entries a command's names select. Names may hold the
// wildcards '*' and '?'; "*" and "*.*" select everything, no names select
// everything. A plain name selects the entry of that path and, when it is a
// folder, everything below it. Unless full-path matching is asked for, a name
// without a separator also matches the last part of an entry's path.
// Matching ignores case, as the archivers' own platform does.
// Immutable after construction; safe to share between threads.

#include <string>
#include <vector>

namespace arc {

class NameFilter {
public:
  NameFilter() = default;
  NameFilter(const std::vector<std::string>& names, bool fullPath);

  bool Matches(const std::string& entryPath) const { return all_ || MatchesPatterns(entryPath); }
  bool SelectsAll() const { return all_; }

private:
  bool MatchesPatterns(const std::string& entryPath) const;

  std::vector<std::string> patterns_;
  bool fullPath_ = false;
  bool all_ = true;
};

// Separators as '/', no leading "./", no trailing '/'.
std::string NormalizeEntryName(const std::string& name);
bool HasWildcard(const std::string& name);

}  // namespace arc
