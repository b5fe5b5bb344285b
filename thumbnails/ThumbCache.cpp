/*
 * Keeps painted tiles in a locked scratch file and up to 50 of them in memory. Append writes a
 * tile at the end of the file and returns its byte offset; SlotFor turns that offset into a slot,
 * reading the tile back when no slot holds it. Both rely on size_ as the logical end of the file,
 * and Clear makes the offsets given out before it meaningless.
 */
#include "thumbnails/ThumbCache.h"

#include "contents/BitmapUtils.h"
#include "contents/BmpReader.h"
#include "platform/FileName.h"

#include <QtEndian>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int MaxInstances = 1000;

// A write may take fewer bytes than asked, so it goes on from where it stopped. Zero bytes written
// counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size_t(size));
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0)
      return false;
    data += done;
    size -= done;
  }
  return true;
}

}  // namespace

ThumbCache::ThumbCache(const QString& folder) {
  // A file another instance holds is locked; deleting it would not tell here.
  for (int n = 1; n <= MaxInstances && fd_ < 0; ++n) {
    const QString name = folder + QStringLiteral("Thumb%1.tmp").arg(n);
    const int fd = ::open(FileName::Encode(name).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      continue;
    // The lock, not the file's existence, marks a number as taken, so a file left by an instance
    // that died is used again.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    fileName_ = name;
  }
  Clear();
}

ThumbCache::~ThumbCache() {
  if (fd_ < 0)
    return;
  if (::ftruncate(fd_, 0) == 0)
    ::unlink(FileName::Encode(fileName_).constData());
  ::close(fd_);
}

void ThumbCache::Clear() {
  slots_.clear();
  lastSlot_ = -1;
  for (QImage& image : images_)
    image = QImage();
  size_ = 0;
  if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0)
    size_ = 0;
}

int ThumbCache::Append(const QImage& tile) {
  const QByteArray bmp = EncodeBmp(tile);
  // Positions are handed out as int, so the file may not grow past INT_MAX bytes.
  if (fd_ < 0 || bmp.isEmpty() || size_ + bmp.size() > INT_MAX)
    return -1;
  if (::lseek(fd_, size_, SEEK_SET) != size_ || !WriteAll(fd_, bmp.constData(), bmp.size())) {
    // A short write leaves nothing behind that a later tile could be read as.
    if (::ftruncate(fd_, size_) != 0)
      return -1;
    return -1;
  }
  const int position = int(size_);
  size_ += bmp.size();
  return position;
}

bool ThumbCache::Read(int position, QImage& tile) const {
  char header[6];
  if (::pread(fd_, header, sizeof header, position) != qsizetype(sizeof header))
    return false;
  // A BMP file carries its own length, little-endian, at byte 2, so the position alone is enough
  // to find the tile's end.
  const quint32 length = qFromLittleEndian<quint32>(header + 2);
  if (length < 14 || qint64(position) + length > size_)
    return false;
  QByteArray bytes(qsizetype(length), Qt::Uninitialized);
  if (::pread(fd_, bytes.data(), length, position) != qsizetype(length))
    return false;
  return bool(BmpReader::Decode(bytes, tile));
}

int ThumbCache::SlotFor(int position) {
  if (position < 0 || position >= size_)
    return -1;
  for (const auto& [held, slot] : slots_)
    if (held == position)
      return slot;
  QImage tile;
  if (!Read(position, tile))
    return -1;
  // Slots are given out in turn: -1 leads to 0, and 49 leads back to 0. A hit does not move its
  // entry, so the tile read in longest ago is replaced, even if it was shown recently.
  const int slot = (lastSlot_ + 1) % SlotCount;
  lastSlot_ = slot;
  if (int(slots_.size()) >= SlotCount)
    slots_.pop_back();
  // The slot given out may still be mapped to an older position.
  std::erase_if(slots_, [slot](const std::pair<int, int>& entry) { return entry.second == slot; });
  slots_.emplace_front(position, slot);
  images_[slot] = std::move(tile);
  return slot;
}
