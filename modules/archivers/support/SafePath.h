#pragma once
// Decides where an archive entry may go below the destination folder,
// whatever the archive says. Reads the file system but keeps no state.

#include <string>

namespace arc {

// The entry path as a relative path of plain components joined by '/',
// with '\' read as a separator and "." and empty components dropped.
// Refused (false): empty names, names holding a NUL byte, absolute names
// ("/x", "\x"), drive names ("C:x") and names with a ".." component. A name
// of nothing but "." and separators ("./") is the destination itself:
// accepted with an empty relative path.
bool SafeRelativePath(const std::string& entryPath, std::string& relative);

// Whether a symbolic link at linkRelative (a relative path as made by
// SafeRelativePath, its folders already in place) with this target stays
// within root. The target is resolved as the system would resolve it now,
// through the links already below root. Refused: absolute targets, NUL
// bytes, anything that climbs above root, and any ".." that would step back
// out of a part that does not exist yet or was reached through a link, since
// a later entry could put a link there.
bool LinkStaysInside(const std::string& root, const std::string& linkRelative, const std::string& target);

// Whether the real location of path lies at or below the real location of root.
bool IsBelow(const std::string& root, const std::string& path);

}  // namespace arc
