#pragma once
// Draws enhanced metafiles (".emf") with QPainter: the header's frame sets
// the picture size (96 dots per inch), then the records are played in order.
// Covered: mapping modes and world transforms, saved states, pens, brushes
// and fonts (stock and created), lines, polylines, polygons, Béziers,
// rectangles, ellipses, arcs, chords and pies, paths, clip rectangles, text,
// and device-independent bitmaps (StretchDIBits, BitBlt, StretchBlt).
// Records it does not know are skipped; every record is checked against
// the data before it is read. EMF+ comments are skipped, so dual files show
// their plain drawing. Stateless between calls; safe on any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>

class EmfPlayer {
public:
  static constexpr qint64 MaxPixels = qint64(1) << 24;  // 16 megapixels

  // The picture size at 96 dots per inch; false if the data is no EMF.
  static bool PictureSize(const QByteArray& data, QSize& size);
  // The metafile drawn on a white 24-bit bitmap of PictureSize.
  static bool Render(const QByteArray& data, QImage& bitmap);
};
