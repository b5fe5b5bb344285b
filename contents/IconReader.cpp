/*
 * Decodes icon and cursor bytes with Qt's image readers and paints the result over white, so
 * transparent areas come out white in the 24-bit bitmap. An animated cursor first has one frame
 * cut out of its RIFF container, which then takes the same path as a plain cursor file. The output
 * bitmap is assigned only on success.
 */
#include "contents/IconReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

namespace {

bool ReadFirst(const QByteArray& data, const char* format, QImage& image) {
  QByteArray copy = data;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  return reader.read(&image) && !image.isNull();
}

quint32 Le32(const QByteArray& data, qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); }

}  // namespace

bool IconReader::ReadIcon(const QByteArray& data, QImage& bitmap) {
  QImage icon;
  if (!ReadFirst(data, "ico", icon))
    return false;
  QImage out(icon.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter(&out).drawImage(0, 0, icon);
  bitmap = out.convertToFormat(QImage::Format_BGR888);
  return true;
}

bool IconReader::ReadCursor(const QByteArray& data, bool ani, QImage& bitmap) {
  const QByteArray file = ani ? FirstAniFrame(data) : data;
  if (file.isEmpty())
    return false;
  QImage cursor;
  // A frame of an animated cursor is an icon or a cursor file.
  if (!ReadFirst(file, "cur", cursor) && !ReadFirst(file, "ico", cursor))
    return false;
  // A smaller cursor is not enlarged: it sits in the top left corner and the rest stays white.
  QImage out(32, 32, QImage::Format_RGB32);
  out.fill(Qt::white);
  {
    QPainter painter(&out);
    if (cursor.width() > 32 || cursor.height() > 32)
      cursor = cursor.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(0, 0, cursor);
  }
  bitmap = out.convertToFormat(QImage::Format_BGR888);
  return true;
}

QByteArray IconReader::FirstAniFrame(const QByteArray& data) {
  if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "ACON")
    return {};
  // Walk the chunks; a "LIST" chunk of type "fram" holds the "icon" chunks.
  qsizetype at = 12;
  qsizetype end = data.size();
  while (at + 8 <= end) {
    const QByteArray id = data.mid(at, 4);
    const quint32 size = Le32(data, at + 4);
    const qsizetype body = at + 8;
    if (size > static_cast<quint64>(end - body))
      return {};
    // Goes into the list instead of past it; end shrinks with it, so the walk stops where the list
    // does.
    if (id == "LIST" && size >= 4 && data.mid(body, 4) == "fram") {
      at = body + 4;
      end = body + size;
      continue;
    }
    if (id == "icon")
      return data.mid(body, size);
    // RIFF pads chunks to an even length: a body of 5 bytes advances by 6.
    at = body + size + (size & 1);
  }
  return {};
}
