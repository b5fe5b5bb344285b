#pragma once
// Turns an entry path from an archive into a path that stays below the
// destination folder, whatever the archive says. Stateless.

#include <string>

namespace arc {

// The entry path as a relative path of plain components joined by '/', with
// '\' read as a separator and "." components dropped. False for empty paths,
// absolute paths, drive-letter paths and paths with a ".." component.
bool SafeRelativePath(const std::string& entryPath, std::string& relative);

// Whether a link target, read relative to the link, stays below the
// destination. Absolute targets and targets that climb with
// ".." are refused: a climb through another link cannot be judged by name.
bool SafeLinkTarget(const std::string& target);

// Whether the real location of path lies at or below the real location of root.
bool IsBelow(const std::string& root, const std::string& path);

}  // namespace arc
