#pragma once
// A new version of a file, written under a temporary name in the same folder
// and renamed over the original only by Commit; destroyed uncommitted, it is
// removed and the original stays as it was.
// Owned by one command on one thread.

#include <string>

namespace arc {

class ReplacementFile {
public:
  explicit ReplacementFile(std::string target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False when the temporary file could not be made.
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return temp_; }

  // Closes the file, gives it the original's permissions (0644 for a new
  // file) and renames it over the target.
  bool Commit();

private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace arc
