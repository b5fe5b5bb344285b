#pragma once
// Converts entry names from the encodings archives use to the system code
// page (UTF-8). Stateless; safe from any thread.

#include <string>
#include <string_view>

namespace arc {

bool IsValidUtf8(std::string_view bytes);

// Names stored without an encoding mark: kept when they are already valid
// UTF-8 (plain ASCII included), else read as Shift-JIS (CP932), the encoding
// of the archivers these archives come from. Bytes of names that are
// neither become "%XX", so that a name stays printable, distinct from its
// neighbours and free of wildcard characters.
std::string LegacyNameToSystem(const std::string& bytes);

// The CP932 bytes of a system name, when it has them and they read back
// as the same name through LegacyNameToSystem.
bool SystemNameToCp932(const std::string& name, std::string& bytes);

}  // namespace arc
