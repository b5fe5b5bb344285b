#pragma once
// A photograph-like picture for the picture benchmarks: smooth bands with
// noise, so JPEG files made of it decode like camera pictures.

#include <QImage>
#include <QRandomGenerator>

inline QImage Photo(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_BGR888);
  QRandomGenerator rng(11 + seed);
  for (int y = 0; y < h; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < 3 * w; ++x)
      row[x] = static_cast<uchar>((x / 3 + 2 * y) / 24 * 7 + rng.bounded(32));
  }
  return image;
}
