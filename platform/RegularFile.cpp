/*
 * Opens a path without blocking, checks what was opened and then reads up to a bound. Both public
 * functions share one routine and differ only in whether a file over the bound is refused or cut.
 */
#include "platform/RegularFile.h"

#include "platform/FileName.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0)
      ::close(fd);
  }
};

RegularFileRead ReadBounded(const QString& path, qint64 maxBytes, bool prefix) {
  RegularFileRead read;
  const Descriptor file{::open(FileName::Encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  struct stat info {};
  // The check uses the open descriptor, not the path, so the file examined is the file read. The
  // result is still Failed here.
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
    return read;
  if (!S_ISREG(info.st_mode)) {
    read.result = RegularFileRead::NotRegular;
    return read;
  }
  if (!prefix && info.st_size > maxBytes) {
    read.result = RegularFileRead::TooLarge;
    return read;
  }
  QByteArray data(static_cast<qsizetype>(std::min<qint64>(info.st_size, maxBytes)), Qt::Uninitialized);
  qsizetype at = 0;
  while (at < data.size()) {
    const ssize_t n = ::read(file.fd, data.data() + at, static_cast<size_t>(data.size() - at));
    // A signal may interrupt the read before any byte arrives; try again from the same position.
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return read;
    if (n == 0)
      break;  // the file shrank while being read
    at += n;
  }
  // Drops the uninitialized tail when the file ended early.
  data.truncate(at);
  read.result = RegularFileRead::Read;
  read.data = std::move(data);
  return read;
}

}  // namespace

RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes) { return ReadBounded(path, maxBytes, false); }

RegularFileRead ReadRegularFilePrefix(const QString& path, qint64 maxBytes) {
  return ReadBounded(path, maxBytes, true);
}
