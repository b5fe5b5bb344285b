#pragma once
// The tiles of the thumbnail view, painted once each: appended to a
// temporary file "Thumb<n>.tmp" as BMP files and read back into one of 50
// slots when shown, so a folder of thousands of pictures costs 50 bitmaps
// and a growing scratch file, not thousands of bitmaps. Each running
// instance takes the first number whose file it can lock.
//
// Threading: UI thread only.

#include <QImage>
#include <QString>

#include <array>
#include <deque>
#include <utility>

class ThumbCache {
public:
  static constexpr int SlotCount = 50;

  // folder ends in "/".
  explicit ThumbCache(const QString& folder);
  ~ThumbCache();
  ThumbCache(const ThumbCache&) = delete;
  ThumbCache& operator=(const ThumbCache&) = delete;

  QString FileName() const { return fileName_; }
  // The tile's position in the file, or -1 when it cannot be written.
  int Append(const QImage& tile);
  // The slot holding the tile at position (read in when not mapped), or -1.
  int SlotFor(int position);
  const QImage& Image(int slot) const { return images_[slot]; }
  // Forgets every tile (the folder or the style changed).
  void Clear();

private:
  bool Read(int position, QImage& tile) const;

  QString fileName_;
  int fd_ = -1;
  qint64 size_ = 0;
  std::deque<std::pair<int, int>> slots_;  // (position, slot), newest first
  int lastSlot_ = -1;
  std::array<QImage, SlotCount> images_;
};
