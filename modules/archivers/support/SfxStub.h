#pragma once
// Finds the self-extracting stub program and joins it with an archive.
// The stub lives in the sfx folder beside the module folder
// (lib/kivo/sfx/kmtarsef.exe); KIVO_SFX_STUB names another one.
// Stateless functions.

#include <string>

namespace arc {

// Empty when no stub is found.
std::string SfxStubPath();

// The destination's name for a self-extracting archive: the archive's file
// name with ".exe" in place of its extension, in folder (the archive's own
// folder when folder is empty).
std::string SfxTargetPath(const std::string& archive, const std::string& folder);

// Writes stub followed by the archive's bytes to target (replacing it
// safely) and makes it executable. Returns 0 or an ARC_ERROR_* code.
int WriteSelfExtracting(const std::string& stub, const std::string& archive, const std::string& target);

}  // namespace arc
