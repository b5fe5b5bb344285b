/*
 * Creates the temporary file in the constructor, leaves the writing to the caller through fd(),
 * and lets Commit or the destructor settle its fate.
 */
#include "modules/archivers/support/ReplacementFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace arc {

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {
  std::vector<char> pattern(target_.begin(), target_.end());
  const char suffix[] = ".kvtmpXXXXXX";
  // sizeof takes in the closing NUL, which mkstemp needs.
  pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
  fd_ = mkstemp(pattern.data());
  if (fd_ >= 0)
    temp_ = pattern.data();
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0)
    close(fd_);
  if (!committed_ && !temp_.empty())
    unlink(temp_.c_str());
}

bool ReplacementFile::Commit() {
  if (fd_ < 0)
    return false;
  struct stat st {};
  const mode_t mode = stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  fchmod(fd_, mode);
  // Synced before the rename, so the target's name never points to unsaved contents.
  const bool synced = fsync(fd_) == 0;
  const bool closed = close(fd_) == 0;
  // Keeps the destructor from closing it twice.
  fd_ = -1;
  if (!synced || !closed)
    return false;
  if (rename(temp_.c_str(), target_.c_str()) != 0)
    return false;
  committed_ = true;
  return true;
}

}  // namespace arc
