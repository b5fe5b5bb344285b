#pragma once
// Converts entry names between the encodings archives use and the system
// code page (UTF-8). Stateless; safe from any thread.

#include <string>

namespace arc {

bool IsValidUtf8(const std::string& bytes);

// Names stored without an encoding mark: kept when they are already valid
// UTF-8 (plain ASCII included), else read as Shift-JIS (CP932), the encoding
// of the archivers these archives come from. Bytes that are neither are
// replaced by '?' so that a name is always printable.
std::string LegacyNameToSystem(const std::string& bytes);

// A name as CP932 for archives whose readers expect it; names that CP932
// cannot hold are kept in UTF-8.
std::string SystemToCp932(const std::string& name);

}  // namespace arc
