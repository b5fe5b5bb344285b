// Command-line front end of the LZH writer for the benchmark:
//   bench_lzh <lh0|lh5|lh6|lh7> <archive> <file or folder>...
// Folders are added with everything below them, under their own names.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "modules/archivers/lzh/LzhArchiveBuilder.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <lh0|lh5|lh6|lh7> <archive> <file or folder>...\n", argv[0]);
    return 2;
  }
  lzh::LzhOptions options;
  std::string method = argv[1];
  if (method == "lh0")
    options.method = lzh::LzhMethod::Lh0;
  else if (method == "lh5")
    options.method = lzh::LzhMethod::Lh5;
  else if (method == "lh6")
    options.method = lzh::LzhMethod::Lh6;
  else if (method == "lh7")
    options.method = lzh::LzhMethod::Lh7;
  else {
    std::fprintf(stderr, "unknown method %s\n", argv[1]);
    return 2;
  }
  options.replaceOnlyNewer = false;
  lzh::LzhArchiveBuilder builder(argv[2], options);
  for (int i = 3; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    std::string stored = p.lexically_normal().filename().string();
    if (std::filesystem::is_directory(p))
      builder.AddTree(p.string(), stored);
    else
      builder.Add(p.string(), stored);
  }
  arc::Outcome r = builder.Commit();
  if (!r.Ok()) {
    std::fprintf(stderr, "%s\n", r.message.c_str());
    return 1;
  }
  return 0;
}
