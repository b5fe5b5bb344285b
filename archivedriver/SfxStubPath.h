#pragma once
// The self-extracting stub a TAR archive is prefixed with: $KIVO_SFX_STUB
// when set, else lib/kivo/sfx/kmtarsef.exe; empty when it is not an
// executable file.

#include <QString>

QString SfxStubPath();
