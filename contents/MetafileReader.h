#pragma once
// Reads Windows metafiles (".wmf", placeable or not) through libwmf, whose
// drawing is rendered by Qt's SVG renderer. Enhanced metafiles (".emf") are
// drawn by EmfPlayer (Debian's EMF libraries are GPL-only). Calls into
// libwmf are serialised (it keeps font state per process); safe on any thread.

#include <QByteArray>
#include <QImage>

class MetafileReader {
public:
  static constexpr qint64 MaxPixels = qint64(1) << 24;  // 16 megapixels

  // The metafile drawn at its own size (96 dots per inch) on a white
  // 24-bit bitmap.
  static bool ReadWmf(const QByteArray& data, QImage& bitmap);
};
