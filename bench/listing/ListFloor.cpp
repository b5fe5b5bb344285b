// The floor of a folder listing: readdir and fstatat for every entry,
// names and the stat results kept, nothing else.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

struct Row {
  std::string name;
  off_t size;
  time_t mtime;
  mode_t mode;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  std::unique_ptr<DIR, DirCloser> dir(opendir(argv[1]));
  if (!dir) {
    std::perror(argv[1]);
    return 1;
  }
  const int fd = dirfd(dir.get());
  std::vector<Row> rows;
  while (dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
      continue;
    struct stat st;
    if (fstatat(fd, name, &st, 0) == 0)
      rows.push_back({name, st.st_size, st.st_mtime, st.st_mode});
  }
  std::printf("%zu\n", rows.size());
  return 0;
}
