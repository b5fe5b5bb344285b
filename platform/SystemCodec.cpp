/*
 * Converts between QString and the locale's bytes, with a direct path for UTF-8, and finds
 * character boundaries in byte strings. CharLength is the base of the boundary code: IsTrailByte
 * and CutToBytes both rely on its lengths.
 */
#include "SystemCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
bool LocaleIsUtf8() {
  // Probed once and kept, so a later change of locale goes unnoticed.
  static const bool utf8 = [] {
    QStringEncoder probe(QStringConverter::System);
    return QByteArray(probe.name()).compare("UTF-8", Qt::CaseInsensitive) == 0;
  }();
  return utf8;
}
}  // namespace

QByteArray SystemCodec::Encode(const QString& text) {
  if (LocaleIsUtf8())
    return text.toUtf8();
  QStringEncoder encoder(QStringConverter::System);
  return encoder.encode(text);
}

QString SystemCodec::Decode(QByteArrayView bytes) {
  if (LocaleIsUtf8())
    return QString::fromUtf8(bytes);
  QStringDecoder decoder(QStringConverter::System);
  return decoder.decode(bytes);
}

int SystemCodec::CharLength(QByteArrayView bytes, qsizetype pos) {
  if (pos < 0 || pos >= bytes.size())
    return 0;
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  int length = 1;
  if (lead >= 0xF0 && lead < 0xF8)
    length = 4;
  else if (lead >= 0xE0)
    length = lead < 0xF0 ? 3 : 1;
  else if (lead >= 0xC0)
    length = 2;
  // A character cut off by the end counts as a single byte, so callers always advance and never
  // overrun.
  if (pos + length > bytes.size())
    return 1;
  for (int i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(bytes[pos + i]) & 0xC0) != 0x80)
      return 1;
  return length;
}

bool SystemCodec::IsTrailByte(QByteArrayView bytes, qsizetype pos) {
  if (pos <= 0 || pos >= bytes.size())
    return false;
  if ((static_cast<unsigned char>(bytes[pos]) & 0xC0) != 0x80)
    return false;
  // Walk back to the lead byte and check that its character covers pos.
  for (qsizetype start = pos - 1; start >= 0 && start >= pos - 3; --start) {
    const auto b = static_cast<unsigned char>(bytes[start]);
    // The lead byte's character must reach pos: in E3 81 82, position 2 is covered, but in a
    // cut-off E3 81 position 1 is not.
    if ((b & 0xC0) != 0x80)
      return b >= 0xC0 && start + CharLength(bytes, start) > pos;
  }
  return false;
}

QByteArray SystemCodec::CutToBytes(QByteArrayView bytes, qsizetype maxBytes) {
  if (bytes.size() <= maxBytes)
    return bytes.toByteArray();
  qsizetype end = 0;
  while (end < bytes.size()) {
    const int length = CharLength(bytes, end);
    // With "a" plus a three-byte character and a limit of 3, 1 + 3 exceeds it, so only "a" is
    // kept.
    if (end + length > maxBytes)
      break;
    end += length;
  }
  return bytes.first(end).toByteArray();
}
