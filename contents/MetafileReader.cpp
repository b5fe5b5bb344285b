/*
 * Turns the bytes of a Windows metafile into a bitmap in two stages: libwmf plays the records into
 * SVG text, and Qt renders that text onto a white image. ReadWmf first walks the records itself,
 * and only data that passes reaches the player. The player is made, used and destroyed under one
 * process-wide lock, while the SVG is rendered after the lock is released. A failure at any stage
 * returns false and leaves the caller's bitmap as it was.
 */
#include "contents/MetafileReader.h"

#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cstring>

namespace {

constexpr double ScreenDpi = 96;

// Owns one libwmf player and everything it allocated.
class WmfPlayer {
public:
  WmfPlayer() {
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api_, flags, &options) != wmf_E_None) {
      if (api_)
        wmf_api_destroy(api_);
      // A null api_ marks a player that could not be made: ToSvg then returns empty and the
      // destructor does nothing.
      api_ = nullptr;
    }
  }
  ~WmfPlayer() {
    if (!api_)
      return;
    if (opened_)
      wmf_mem_close(api_);
    wmf_api_destroy(api_);
  }
  WmfPlayer(const WmfPlayer&) = delete;
  WmfPlayer& operator=(const WmfPlayer&) = delete;

  // The drawing as SVG and its size in pixels; empty on any error.
  QByteArray ToSvg(QByteArray& data, unsigned& width, unsigned& height, qint64 maxPixels) {
    if (!api_)
      return {};
    // libwmf reads from this buffer while it plays, so the array must stay alive and unchanged as
    // long as the player.
    if (wmf_mem_open(api_, reinterpret_cast<unsigned char*>(data.data()), data.size()) != wmf_E_None)
      return {};
    opened_ = true;
    wmfD_Rect bbox;
    if (wmf_scan(api_, 0, &bbox) != wmf_E_None)
      return {};
    if (wmf_display_size(api_, &width, &height, ScreenDpi, ScreenDpi) != wmf_E_None)
      return {};
    // The product is taken in 64 bits because two 32-bit sizes could wrap; 8192 by 4096 gives
    // 33554432, which is over the limit of 16777216.
    if (width == 0 || height == 0 || qint64(width) * height > maxPixels)
      return {};
    wmf_svg_t* svg = WMF_SVG_GetData(api_);
    svg->out = wmf_stream_create(api_, nullptr);
    if (!svg->out)
      return {};
    svg->bbox = bbox;
    svg->width = width;
    svg->height = height;
    svg->Description = const_cast<char*>("");
    const wmf_error_t played = wmf_play(api_, 0, &bbox);
    char* buffer = nullptr;
    unsigned long length = 0;
    // The stream is closed even when playing failed; the result of wmf_play is looked at only
    // afterwards.
    wmf_stream_destroy(api_, svg->out, &buffer, &length);
    svg->out = nullptr;
    if (played != wmf_E_None || !buffer)
      return {};
    // QByteArray copies the text, so the result outlives libwmf's memory, which goes with the
    // player.
    return QByteArray(buffer, static_cast<qsizetype>(length));
  }

private:
  wmfAPI* api_ = nullptr;
  bool opened_ = false;
};

// libwmf trusts the header's record sizes (it allocates the largest record
// up front), so the header and the record chain are checked against the
// data first.
bool RecordsFit(const QByteArray& data) {
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  const qsizetype size = data.size();
  qsizetype at = 0;
  if (size >= 4 && qFromLittleEndian<quint32>(p) == 0x9AC6CDD7u)
    at = 22;  // placeable header
  // The standard header takes 18 bytes, so a placeable file needs at least 22 + 18 = 40 bytes to
  // get past this test.
  if (at + 18 > size)
    return false;
  const quint16 type = qFromLittleEndian<quint16>(p + at);
  const quint16 headerWords = qFromLittleEndian<quint16>(p + at + 2);
  const quint32 maxRecord = qFromLittleEndian<quint32>(p + at + 12);
  if ((type != 1 && type != 2) || headerWords != 9)
    return false;
  // Record sizes count 16-bit words. Three words are the least, a 4-byte size and a 2-byte
  // function; a largest record of 100 words needs a file of at least 200 bytes.
  if (maxRecord < 3 || qint64(maxRecord) * 2 > size)
    return false;
  at += 18;
  while (at + 6 <= size) {
    const quint32 words = qFromLittleEndian<quint32>(p + at);
    const quint16 function = qFromLittleEndian<quint16>(p + at + 4);
    // The minimum of three words also makes the walk move forward on each turn, so a size of zero
    // cannot loop for ever.
    if (words < 3 || words > maxRecord || qint64(words) * 2 > size - at)
      return false;
    if (function == 0)
      return true;  // end of file
    at += qsizetype(words) * 2;
  }
  return false;
}

QMutex& PlayerLock() {
  static QMutex lock;
  return lock;
}

}  // namespace

bool MetafileReader::ReadWmf(const QByteArray& data, QImage& bitmap) {
  if (!RecordsFit(data))
    return false;
  // The copy shares its bytes until ToSvg asks for a writable pointer, which detaches it; the
  // caller's data is not written to.
  QByteArray copy = data;
  unsigned width = 0, height = 0;
  QByteArray svg;
  {
    // Declared before the player, so that the player is destroyed while the lock is still held.
    QMutexLocker locker(&PlayerLock());
    WmfPlayer player;
    svg = player.ToSvg(copy, width, height, MaxPixels);
  }
  if (svg.isEmpty())
    return false;
  QSvgRenderer renderer(svg);
  if (!renderer.isValid())
    return false;
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (image.isNull())
    return false;
  image.fill(Qt::white);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, width, height));
  painter.end();
  bitmap = image.convertToFormat(QImage::Format_BGR888);
  return true;
}
