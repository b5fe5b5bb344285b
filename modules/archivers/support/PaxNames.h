#pragma once
// Finds the tar entries whose pax "path" or "linkpath" holds a NUL byte.
// libarchive, like every tar, cuts such a name at the NUL ("nul\0../x"
// becomes "nul"); this walk over the decompressed stream keeps the stored
// value, so that the entry is refused by name as ZIP and LZH entries are.
// Stateless.

#include <cstddef>
#include <map>
#include <string>

namespace arc {

struct PaxName {
  std::string path;      // as stored, NUL included; empty when only the link target has one
  std::string linkPath;  // likewise
};

// Entry number (as libarchive counts them, from 0) -> the stored values.
std::map<size_t, PaxName> PaxNamesWithNul(const std::string& file);

}  // namespace arc
