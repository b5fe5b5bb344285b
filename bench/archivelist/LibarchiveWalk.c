/* libarchive's own read loop, the floor the Tar module's listing is held
   to: open the file, walk every header and skip its data (which runs the
   decompressor), print the number of entries. */

#include <archive.h>
#include <archive_entry.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s archive\n", argv[0]);
    return 2;
  }
  struct archive* a = archive_read_new();
  archive_read_support_format_all(a);
  archive_read_support_filter_all(a);
  if (archive_read_open_filename(a, argv[1], 64 * 1024) != ARCHIVE_OK) {
    fprintf(stderr, "%s\n", archive_error_string(a));
    return 1;
  }
  struct archive_entry* entry;
  long count = 0;
  int r;
  while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    ++count;
    if (archive_read_data_skip(a) != ARCHIVE_OK)
      break;
  }
  printf("%ld entries\n", count);
  archive_read_free(a);
  return r == ARCHIVE_EOF ? 0 : 1;
}
