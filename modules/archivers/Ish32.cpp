// libIsh32.so: the text-encoding archiver of the family. The program only
// reports its version, so that is all it answers.

#include "modules/archivers/support/ArchiverModule.h"

ARC_EXPORT uint16_t IshGetVersion(void) { return arc::kModuleVersion; }
