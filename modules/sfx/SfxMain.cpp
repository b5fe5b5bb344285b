// The self-extracting stub: extracts the archive appended to this program's
// own file into the folder it is started in (or the folder given as its one
// argument). Nothing is written outside that folder: absolute names, ".."
// and links that lead out are refused by libarchive's secure extraction.

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "modules/sfx/ElfImage.h"

namespace {

// Maps a whole file read-only for the lifetime of the object. When opening or mapping fails, or
// the file is empty, data() stays null and size() 0, which callers have to check. Copying is
// deleted because two owners would unmap the same range twice.
class MappedFile {
public:
  explicit MappedFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const unsigned char*>(p);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    // The mapping stays valid after its descriptor is closed.
    close(fd);
  }
  ~MappedFile() {
    if (data_)
      munmap(const_cast<unsigned char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

// Unpacks the archive in memory into the current folder, so main changes folder first. A failing
// entry is reported and counted while the loop goes on with the next; a single failure makes the
// result 1.
int Extract(const unsigned char* data, size_t size) {
  archive* in = archive_read_new();
  archive_read_support_format_all(in);
  archive_read_support_filter_all(in);
  archive* out = archive_write_disk_new();
  archive_write_disk_set_options(out, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                          ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
  archive_write_disk_set_standard_lookup(out);
  int failures = 0;
  if (archive_read_open_memory(in, data, size) != ARCHIVE_OK) {
    std::fprintf(stderr, "%s\n", archive_error_string(in));
    failures = 1;
  } else {
    archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(in, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
      if (archive_write_header(out, entry) != ARCHIVE_OK) {
        std::fprintf(stderr, "%s: %s\n", archive_entry_pathname(entry), archive_error_string(out));
        ++failures;
        // The unread data of this entry is skipped by the next archive_read_next_header call.
        continue;
      }
      const void* block = nullptr;
      size_t length = 0;
      la_int64_t offset = 0;
      int d;
      while ((d = archive_read_data_block(in, &block, &length, &offset)) == ARCHIVE_OK) {
        if (archive_write_data_block(out, block, length, offset) != ARCHIVE_OK)
          break;
      }
      // A failed write leaves the inner loop with d still ARCHIVE_OK, so this test catches it as
      // well as read errors; only a clean end of the entry gives ARCHIVE_EOF.
      if (d != ARCHIVE_EOF) {
        std::fprintf(stderr, "%s: %s\n", archive_entry_pathname(entry), archive_error_string(in));
        ++failures;
      }
      archive_write_finish_entry(out);
      std::printf("%s\n", archive_entry_pathname(entry));
    }
    if (r != ARCHIVE_EOF) {
      std::fprintf(stderr, "%s\n", archive_error_string(in));
      ++failures;
    }
  }
  // Closing also applies folder times and permissions that libarchive holds back until the files
  // inside are written.
  archive_write_close(out);
  archive_write_free(out);
  archive_read_free(in);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // libarchive converts entry names to the character set of the current locale, so this has to
  // come before extraction.
  std::setlocale(LC_ALL, "");
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [destination folder]\n", argv[0]);
    return 2;
  }
  if (argc == 2 && chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  // Found through /proc rather than argv[0], which could be a relative path that no longer fits
  // after the chdir above.
  const MappedFile self("/proc/self/exe");
  const uint64_t image = sfx::ElfImageSize(self.data(), self.size());
  // A failed mapping ends here too: ElfImageSize returns 0 for size 0 without touching the null
  // pointer. An image as long as the file means that nothing follows the program.
  if (image == 0 || image >= self.size()) {
    std::fprintf(stderr, "no archive is attached to this program\n");
    return 1;
  }
  // A ZIP archive made self-extracting in place counts its offsets from the
  // start of this file; every other kind starts where the program ends.
  const bool zip = self.size() - image >= 4 && std::memcmp(self.data() + image, "PK\3\4", 4) == 0;
  return zip ? Extract(self.data(), self.size()) : Extract(self.data() + image, self.size() - image);
}
