// The floor for bench/archivers.sh: a bare reader of a ZIP archive's central
// directory that prints the same line per entry as kivo_bench_listzip
// (size, MS-DOS date and time, attribute bits, name), with nothing else:
// no module, no records, no name conversion.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }

bool ReadAt(int fd, uint64_t offset, uint8_t* buffer, size_t size) {
  return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

}  // namespace

int main(int argc, char** argv) {
  // -q: read every field but print nothing, as kivo_bench_listzip -q.
  const bool quiet = argc == 3 && std::strcmp(argv[1], "-q") == 0;
  if (quiet)
    ++argv, --argc;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [-q] <archive>\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0)
    return 1;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t tail = size < 65557 ? size : 65557;
  std::vector<uint8_t> end(tail);
  if (tail < 22 || !ReadAt(fd, size - tail, end.data(), tail))
    return 1;
  size_t at = tail - 22 + 1;
  while (at-- > 0 && Get32(&end[at]) != 0x06054b50) {
  }
  if (at == static_cast<size_t>(-1))
    return 1;
  std::vector<uint8_t> directory(Get32(&end[at + 12]));
  if (!ReadAt(fd, Get32(&end[at + 16]), directory.data(), directory.size()))
    return 1;
  long count = 0;
  unsigned long sum = 0;
  for (size_t pos = 0; pos + 46 <= directory.size() && Get32(&directory[pos]) == 0x02014b50;) {
    const uint8_t* h = &directory[pos];
    const uint16_t nameLength = Get16(h + 28);
    const size_t next = pos + 46 + nameLength + Get16(h + 30) + Get16(h + 32);
    if (next > directory.size())
      return 1;
    if (quiet)
      sum += Get32(h + 24) + Get16(h + 14) + Get16(h + 12) + (Get32(h + 38) & 0x37) + nameLength;
    else
      std::printf("%10u %04x %04x %d %.*s\n", Get32(h + 24), Get16(h + 14), Get16(h + 12),
                  static_cast<int>(Get32(h + 38) & 0x37), nameLength, reinterpret_cast<const char*>(h + 46));
    pos = next;
    ++count;
  }
  close(fd);
  std::fprintf(stderr, "%ld entries (%lu)\n", count, sum);
  return 0;
}
