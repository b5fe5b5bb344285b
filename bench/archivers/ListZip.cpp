// Lists a ZIP archive through the unzip module's FindFirst/FindNext, the way
// the archive listing does, and prints one line per entry (name, size,
// date) so that the work compares with "unzip -l" and "bsdtar -tvf".

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "modules/archivers/ArchiverApi.h"

int main(int argc, char** argv) {
  // -q: read every field but print nothing, to time the listing alone.
  const bool quiet = argc == 4 && std::strcmp(argv[1], "-q") == 0;
  if (quiet)
    ++argv, --argc;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s [-q] <module folder> <archive>\n", argv[0]);
    return 2;
  }
  const std::string module = std::string(argv[1]) + "/libUnzip32.so";
  void* handle = dlopen(module.c_str(), RTLD_NOW);
  if (!handle) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto open = reinterpret_cast<HARC (*)(HWND, const char*, uint32_t)>(dlsym(handle, "UnZipOpenArchive"));
  auto first = reinterpret_cast<int (*)(HARC, const char*, void*)>(dlsym(handle, "UnZipFindFirst"));
  auto next = reinterpret_cast<int (*)(HARC, void*)>(dlsym(handle, "UnZipFindNext"));
  auto attribute = reinterpret_cast<int (*)(HARC)>(dlsym(handle, "UnZipGetAttribute"));
  auto close = reinterpret_cast<int (*)(HARC)>(dlsym(handle, "UnZipCloseArchive"));
  const HARC archive = open(nullptr, argv[2], 2);
  if (!archive)
    return 1;
  unsigned char buffer[560];
  TArcEntryInfo info;
  long count = 0;
  unsigned long sum = 0;
  for (int r = first(archive, "*.*", buffer); r == 0; r = next(archive, buffer)) {
    std::memcpy(&info, buffer, ARC_ENTRY_INFO_SIZE);
    if (quiet)
      sum += info.dwOriginalSize + info.wDate + info.wTime + attribute(archive) + std::strlen(info.szFileName);
    else
      std::printf("%10u %04x %04x %d %s\n", info.dwOriginalSize, info.wDate, info.wTime, attribute(archive),
                  info.szFileName);
    ++count;
  }
  close(archive);
  std::fprintf(stderr, "%ld entries (%lu)\n", count, sum);
  return 0;
}
