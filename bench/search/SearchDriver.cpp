// Whole-process driver for bench/search.sh: runs the find-files search the
// way the window does and prints each found path as it comes, so the first
// result's time can be taken from outside.
//   kivo_bench_search <folder> name <pattern>
//   kivo_bench_search <folder> text <text>

#include "platform/shell/FileSearch.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[2], "name") != 0 && std::strcmp(argv[2], "text") != 0)) {
    std::fprintf(stderr, "usage: %s <folder> name|text <pattern>\n", argv[0]);
    return 2;
  }
  FileSearchCriteria criteria;
  criteria.folder = QString::fromLocal8Bit(argv[1]);
  (std::strcmp(argv[2], "name") == 0 ? criteria.namePattern : criteria.text) = QString::fromLocal8Bit(argv[3]);
  const FileSearchCounts counts = FileSearch::Run(criteria, nullptr, [](FoundFile&& file) {
    std::puts(file.path.toLocal8Bit().constData());
    std::fflush(stdout);
  });
  return counts.found > 0 ? 0 : 1;
}
