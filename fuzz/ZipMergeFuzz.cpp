// Adding to, updating and deleting from a ZIP archive copy the entries that
// stay out of the old archive as they are; the old archive is outside data.
// Every third entry is dropped, and the new archive must list the others.

#include "fuzz/TempInputFile.h"
#include "modules/archivers/support/ZipDirectory.h"
#include "modules/archivers/support/ZipMerge.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempInputFile input("input.zip");
  static const std::string merged = input.Sibling("merged.zip");
  input.Write(data, size);
  const arc::Listing before = arc::ReadZipDirectory(input.Path());
  if (!before.complete)
    return 0;
  arc::ZipMergeSource source{input.Path(), {}};
  std::vector<std::string> kept;
  for (size_t i = 0; i < before.entries.size(); ++i) {
    source.keep.push_back(i % 3 != 1);
    if (i % 3 != 1)
      kept.push_back(before.entries[i].path);
  }
  const int fd = open(merged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    std::abort();
  std::string error;
  const bool ok = arc::MergeZipArchives({source}, fd, error);
  close(fd);
  if (!ok)
    return 0;
  const arc::Listing after = arc::ReadZipDirectory(merged);
  if (!after.complete || after.entries.size() != kept.size())
    __builtin_trap();
  for (size_t i = 0; i < kept.size(); ++i)
    if (after.entries[i].path != kept[i])
      __builtin_trap();
  return 0;
}
