// An LZH module whose command export dies of a segmentation fault, and
// which counts how often it was loaded into a process.

#include "modules/archivers/ArchiverApi.h"

#include <csignal>

namespace {
int gLoads = 0;
struct CountLoad {
  CountLoad() { ++gLoads; }
} gCount;
}  // namespace

extern "C" {
ARC_API uint16_t UnlhaGetVersion(void) { return uint16_t(100 + gLoads); }
ARC_API int UnlhaGetRunning(void) { return 0; }
ARC_API int Unlha(HWND, const char* line, char*, uint32_t) {
  if (line && line[0] == 'o' && line[1] == 'k')
    return 0;
  std::raise(SIGSEGV);
  return 0;
}
}
