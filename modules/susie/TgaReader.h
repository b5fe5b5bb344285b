#pragma once
// Reads TGA pictures: colour-mapped, true-colour and grey, uncompressed or
// run-length encoded, rows stored from the bottom or from the top, right to
// left or left to right. Qt's reader has no run-length decoding and does not
// check that the data covers the picture, so the plug-in reads TGA itself.
// The data must cover the whole picture before anything is allocated (a
// cut-off file is refused). Stateless; safe on any thread.

#include <QByteArray>
#include <QImage>

namespace TgaReader {

// Whether the 18 header bytes at h look like a TGA header we read.
bool LooksLikeTga(const unsigned char* h);

enum class Result { Read, Broken, TooLarge };
// Decodes into Format_ARGB32 (alpha from 32-bit pictures) or Format_RGB32.
Result Decode(const QByteArray& data, qint64 maxPixels, QImage& picture);

}  // namespace TgaReader
