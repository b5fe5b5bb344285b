// Picture plug-in for the formats that the loader lacks and Qt's image
// plug-ins read: GIF, TIFF, WebP and TGA. It runs inside the host's process
// and relies on the host's Qt; it never creates an application object.

#include "modules/susie/SusiePlugin.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 MaxPixels = qint64(1) << 26;

const char* const Info[] = {
    "00IN",
    "Kivo picture plug-in: GIF, TIFF, WebP and TGA through Qt's image formats",
    "*.gif", "GIF",
    "*.tif;*.tiff", "TIFF",
    "*.webp", "WebP",
    "*.tga", "TGA",
};

bool IsTga(const unsigned char* h) {
  const int colourMapType = h[1];
  const int type = h[2];
  const int width = h[12] | (h[13] << 8);
  const int height = h[14] | (h[15] << 8);
  const int depth = h[16];
  const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  return colourMapType <= 1 && typeOk && depthOk && width > 0 && height > 0 && (h[17] & 0xC0) == 0;
}

// Whether the data holds what the TGA header promises. Qt's reader does not
// check and spins for a long time on a colour map or pixels that run past
// the end of the data.
bool TgaFits(const QByteArray& bytes) {
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qint64 idLength = h[0];
  const bool hasMap = h[1] == 1;
  const qint64 mapLength = h[5] | (h[6] << 8);
  const int mapEntryBits = h[7];
  const qint64 pixels = qint64(h[12] | (h[13] << 8)) * (h[14] | (h[15] << 8));
  const qint64 pixelBytes = (h[16] + 7) / 8;
  if (hasMap && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32) return false;
  const qint64 dataStart = 18 + idLength + (hasMap ? mapLength * ((mapEntryBits + 7) / 8) : 0);
  const qint64 available = bytes.size() - dataStart;
  if (available <= 0) return false;
  const bool runLength = h[2] >= 9;
  // A run-length packet of 1 + pixelBytes bytes stands for at most 128 pixels.
  const qint64 needed = runLength ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
  return available >= needed;
}

// The Qt format name for the data's signature; null for data we do not read.
const char* FormatOf(const unsigned char* h) {
  if (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0) return "gif";
  if (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0) return "tiff";
  if (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0) return "webp";
  if (IsTga(h)) return "tga";
  return nullptr;
}

void* NewBlock(size_t bytes) { return LocalAlloc(LHND, bytes); }

int Decode(const QByteArray& bytes, HLOCAL* bitmapInfo, HLOCAL* pixels, SusieProgress progress, intptr_t user) {
  if (bytes.size() < 18) return SPI_UNKNOWN_FORMAT;
  const char* format = FormatOf(reinterpret_cast<const unsigned char*>(bytes.constData()));
  if (!format) return SPI_UNKNOWN_FORMAT;
  if (std::strcmp(format, "tga") == 0 && !TgaFits(bytes)) return SPI_BROKEN_DATA;
  if (progress && progress(0, 1, user)) return SPI_ABORTED;

  QByteArray copy = bytes;
  // Qt's TGA reader wants the version 2 footer; most files are version 1.
  static const QByteArray tgaFooter("TRUEVISION-XFILE.\0", 18);
  if (std::strcmp(format, "tga") == 0 && !copy.endsWith(tgaFooter)) copy.append(QByteArray(8, '\0')).append(tgaFooter);
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels) return SPI_NO_MEMORY;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return SPI_BROKEN_DATA;
  if (qint64(image.width()) * image.height() > MaxPixels) return SPI_NO_MEMORY;

  // Transparent parts show on white, as the viewers' background is.
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter(&flat).drawImage(0, 0, image);
  const QImage bgr = flat.convertToFormat(QImage::Format_BGR888);

  const int w = bgr.width();
  const int h = bgr.height();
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
  header->biXPelsPerMeter = image.dotsPerMeterX();
  header->biYPelsPerMeter = image.dotsPerMeterY();
  LocalUnlock(info);
  auto* out = static_cast<unsigned char*>(LocalLock(bits));
  for (int y = 0; y < h; ++y) std::memcpy(out + stride * (h - 1 - y), bgr.constScanLine(y), static_cast<size_t>(w) * 3);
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

__attribute__((visibility("default"))) int GetPluginInfo(int infoNumber, char* buffer, int bufferLength) {
  const int count = static_cast<int>(sizeof Info / sizeof Info[0]);
  if (infoNumber < 0 || infoNumber >= count || !buffer || bufferLength <= 0) return 0;
  const size_t n = std::min(std::strlen(Info[infoNumber]), static_cast<size_t>(bufferLength - 1));
  std::memcpy(buffer, Info[infoNumber], n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

__attribute__((visibility("default"))) int IsSupported(const char*, void* data) {
  // The host hands over at least 2 KB (zero-padded); a file handle is not used here.
  if (!data) return 0;
  return FormatOf(static_cast<const unsigned char*>(data)) ? 1 : 0;
}

__attribute__((visibility("default"))) int GetPicture(const char* data, intptr_t length, unsigned int flag,
                                                      HLOCAL* bitmapInfo, HLOCAL* pixels,
                                                      SusieProgress progress, intptr_t userData) {
  if (!data || !bitmapInfo || !pixels) return SPI_INTERNAL_ERROR;
  try {
    QByteArray bytes;
    if ((flag & 7) == SPI_INPUT_MEMORY) {
      if (length <= 0) return SPI_BROKEN_DATA;
      bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(length));
    } else {
      QFile file(QString::fromLocal8Bit(data));
      if (!file.open(QIODevice::ReadOnly)) return SPI_FILE_READ_ERROR;
      if (!file.seek(length > 0 ? length : 0)) return SPI_FILE_READ_ERROR;
      bytes = file.readAll();
    }
    return Decode(bytes, bitmapInfo, pixels, progress, userData);
  } catch (...) {
    return SPI_INTERNAL_ERROR;
  }
}

}
