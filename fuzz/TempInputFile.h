#pragma once
// The readers of archives and GIF headers take a path, so each fuzz input
// is written to one file in a private temporary folder (under TMPDIR),
// removed again when the process ends. One instance per process; not
// thread-safe.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class TempInputFile {
public:
  // name: the file name inside the folder (an extension may matter to the reader).
  explicit TempInputFile(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kivo-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
      std::abort();
    folder_ = pattern;
    path_ = folder_ + "/" + name;
  }
  ~TempInputFile() {
    for (const std::string& extra : extras_)
      unlink(extra.c_str());
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  TempInputFile(const TempInputFile&) = delete;
  TempInputFile& operator=(const TempInputFile&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }

  // Replaces the file's content; aborts when the folder cannot be written,
  // since every later input would then test nothing.
  void Write(const uint8_t* data, size_t size) const { WriteFile(path_, data, size); }

  // Another file in the folder, removed with it.
  std::string Sibling(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    extras_.push_back(path);
    return path;
  }

  static void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
      std::abort();
    while (size > 0) {
      const ssize_t n = write(fd, data, size);
      if (n <= 0)
        std::abort();
      data += n;
      size -= static_cast<size_t>(n);
    }
    close(fd);
  }

private:
  std::string folder_;
  std::string path_;
  std::vector<std::string> extras_;
};
