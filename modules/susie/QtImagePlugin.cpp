// Picture plug-in for the formats that the loader lacks: GIF, TIFF and WebP
// through Qt's image plug-ins, TGA through its own reader. It runs inside
// the host's process and relies on the host's Qt; it never creates an
// application object.

#include "modules/susie/SusiePlugin.h"
#include "modules/susie/TgaReader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// 67,108,864 pixels; a picture of 8192 x 8192 is just allowed.
constexpr qint64 MaxPixels = qint64(1) << 26;

// Indexed directly by GetPluginInfo: entry 0 is the interface version, entry 1 the description,
// and from entry 2 on file patterns and format names alternate. A new format needs both strings.
const char* const Info[] = {
    "00IN",         "Kivo picture plug-in: GIF, TIFF, WebP and TGA",
    "*.gif",        "GIF",
    "*.tif;*.tiff", "TIFF",
    "*.webp",       "WebP",
    "*.tga",        "TGA",
};

// The Qt format name for the data's signature; null for data we do not read.
const char* FormatOf(const unsigned char* h) {
  if (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)
    return "gif";
  if (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0)
    return "tiff";
  if (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0)
    return "webp";
  // Comes last because TGA has no signature at its start, only header fields with plausible
  // values. This test reads 18 bytes, so h must hold at least that many.
  if (TgaReader::LooksLikeTga(h))
    return "tga";
  return nullptr;
}

// In Win32 terms LHND asks for a movable, zero-filled block. Decode relies on both: it locks a
// block to get its address, and it never sets the row padding or the colour counts in the header.
void* NewBlock(size_t bytes) { return LocalAlloc(LHND, bytes); }

// Recognises the format, decodes to a QImage, flattens it to 24 bits and copies it into two
// blocks. The output handles are set only on success; on every other return the host gets nothing
// to free.
int Decode(const QByteArray& bytes, HLOCAL* bitmapInfo, HLOCAL* pixels, SusieProgress progress, intptr_t user) {
  if (bytes.size() < 18)
    return SPI_UNKNOWN_FORMAT;
  const char* format = FormatOf(reinterpret_cast<const unsigned char*>(bytes.constData()));
  if (!format)
    return SPI_UNKNOWN_FORMAT;
  // A non-zero answer from the host's callback means stop.
  if (progress && progress(0, 1, user))
    return SPI_ABORTED;

  QImage image;
  if (std::strcmp(format, "tga") == 0) {
    switch (TgaReader::Decode(bytes, MaxPixels, image)) {
      case TgaReader::Result::Read: break;
      case TgaReader::Result::TooLarge: return SPI_NO_MEMORY;
      case TgaReader::Result::Broken: return SPI_BROKEN_DATA;
    }
  } else {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    // Refuses large pictures before their pixels are decoded. Some files give no size in advance,
    // which is why the same limit is tested again after reading.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels)
      return SPI_NO_MEMORY;
    if (!reader.read(&image) || image.isNull())
      return SPI_BROKEN_DATA;
    if (qint64(image.width()) * image.height() > MaxPixels)
      return SPI_NO_MEMORY;
  }

  // Transparent parts show on white, as the viewers' background is.
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  // The painter is a temporary, so painting has ended before flat is converted in the next
  // statement.
  QPainter(&flat).drawImage(0, 0, image);
  // Blue, green, red is the byte order of 24-bit bitmap rows, so rows can be copied unchanged.
  const QImage bgr = flat.convertToFormat(QImage::Format_BGR888);

  const int w = bgr.width();
  const int h = bgr.height();
  // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes and get a stride of 16.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
  HLOCAL info = NewBlock(sizeof(SusieBitmapInfoHeader));
  HLOCAL bits = NewBlock(stride * h);
  if (!info || !bits) {
    LocalFree(info);
    LocalFree(bits);
    return SPI_NO_MEMORY;
  }
  auto* header = static_cast<SusieBitmapInfoHeader*>(LocalLock(info));
  header->biSize = sizeof(SusieBitmapInfoHeader);
  header->biWidth = w;
  header->biHeight = h;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = 0;
  header->biSizeImage = static_cast<uint32_t>(stride * h);
  // The resolution comes from image, since flat was created anew and does not carry it.
  header->biXPelsPerMeter = image.dotsPerMeterX();
  header->biYPelsPerMeter = image.dotsPerMeterY();
  LocalUnlock(info);
  auto* out = static_cast<unsigned char*>(LocalLock(bits));
  // A positive biHeight means bottom-up rows: with h = 3, picture row 0 goes to row 2 of the
  // block.
  for (int y = 0; y < h; ++y)
    std::memcpy(out + stride * (h - 1 - y), bgr.constScanLine(y), static_cast<size_t>(w) * 3);
  LocalUnlock(bits);

  if (progress && progress(1, 1, user)) {
    LocalFree(info);
    LocalFree(bits);
    return SPI_ABORTED;
  }
  *bitmapInfo = info;
  *pixels = bits;
  return SPI_SUCCESS;
}

}  // namespace

extern "C" {

// Returns the number of characters copied, without the terminator; 0 also stands for an unknown
// index. Longer strings are cut to fit: entry 3, "GIF", in a 3-byte buffer becomes "GI" and
// returns 2.
__attribute__((visibility("default"))) int GetPluginInfo(int infoNumber, char* buffer, int bufferLength) {
  const int count = static_cast<int>(sizeof Info / sizeof Info[0]);
  if (infoNumber < 0 || infoNumber >= count || !buffer || bufferLength <= 0)
    return 0;
  const size_t n = std::min(std::strlen(Info[infoNumber]), static_cast<size_t>(bufferLength - 1));
  std::memcpy(buffer, Info[infoNumber], n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

__attribute__((visibility("default"))) int IsSupported(const char*, void* data) {
  // The host hands over at least 2 KB (zero-padded); a file handle is not used here.
  if (!data)
    return 0;
  return FormatOf(static_cast<const unsigned char*>(data)) ? 1 : 0;
}

// data is the picture itself for memory input and otherwise a file name in the local 8-bit
// encoding. The meaning of length changes with it: the byte count in memory, the starting offset
// in a file.
__attribute__((visibility("default"))) int GetPicture(const char* data, intptr_t length, unsigned int flag,
                                                      HLOCAL* bitmapInfo, HLOCAL* pixels, SusieProgress progress,
                                                      intptr_t userData) {
  if (!data || !bitmapInfo || !pixels)
    return SPI_INTERNAL_ERROR;
  try {
    QByteArray bytes;
    if ((flag & 7) == SPI_INPUT_MEMORY) {
      if (length <= 0)
        return SPI_BROKEN_DATA;
      // Wraps the host's memory without copying, so it must stay valid until Decode returns.
      bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(length));
    } else {
      QFile file(QString::fromLocal8Bit(data));
      if (!file.open(QIODevice::ReadOnly))
        return SPI_FILE_READ_ERROR;
      if (!file.seek(length > 0 ? length : 0))
        return SPI_FILE_READ_ERROR;
      bytes = file.readAll();
    }
    return Decode(bytes, bitmapInfo, pixels, progress, userData);
  } catch (...) {
    // No C++ exception may cross the C interface into the host.
    return SPI_INTERNAL_ERROR;
  }
}
}
