/*
 * Takes a single frame from the middle of a video through libffmpegthumbnailer and returns it as a
 * QImage that owns its pixels. The path is checked and made unambiguous before the decoder sees
 * it, and standard exceptions from the library become a false result.
 */
#include "contents/VideoFrame.h"

#include "contents/MediaType.h"
#include "platform/FileName.h"

#include <libffmpegthumbnailer/videothumbnailer.h>

#include <exception>
#include <sys/stat.h>
#include <vector>

bool CaptureVideoFrame(QImage& bitmap, const QString& fileName) {
  // A FIFO or a device would block the decoder.
  struct stat info {};
  QByteArray native = FileName::Encode(fileName);
  if (native.isEmpty() || ::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  // A relative name could read as a protocol ("http:...") to the decoder.
  if (!native.startsWith('/'))
    native.prepend("./");
  try {
    ffmpegthumbnailer::VideoThumbnailer thumbnailer;
    // Size 0 keeps the film's own size.
    thumbnailer.setThumbnailSize(0);
    thumbnailer.setSeekPercentage(50);
    thumbnailer.setMaintainAspectRatio(true);
    thumbnailer.setSmartFrameSelection(false);
    thumbnailer.setLogCallback([](ThumbnailerLogLevel, const std::string&) {});
    std::vector<uint8_t> pixels;
    const ffmpegthumbnailer::VideoFrameInfo frame = thumbnailer.generateThumbnail(native.toStdString(), Rgb, pixels);
    // The buffer must hold three bytes for each pixel, because the image below reads it without
    // checks.
    if (frame.width <= 0 || frame.height <= 0 ||
        pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3)
      return false;
    // Wraps the buffer without copying. The row length is given because QImage otherwise assumes
    // rows aligned to four bytes: 16 instead of 15 at width 5.
    const QImage rgb(pixels.data(), frame.width, frame.height, frame.width * 3, QImage::Format_RGB888);
    // The conversion makes a copy, which outlives pixels.
    bitmap = rgb.convertToFormat(QImage::Format_BGR888);
    return !bitmap.isNull();
  } catch (const std::exception&) {
    return false;
  }
}

bool VideoThumbnail(QImage& bitmap, const QString& fileName) {
  return IsVideoFile(fileName) && CaptureVideoFrame(bitmap, fileName);
}
