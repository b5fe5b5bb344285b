/*
 * Looks the extension up in a table first and reads the file only when that gives nothing. The
 * signature checks then compare words at fixed offsets in the first 32 bytes, and the first match
 * wins. IsVideoFile needs only the sign of the resulting code.
 */
#include "contents/MediaType.h"

#include "platform/FileExtension.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QHash>

namespace {

constexpr qsizetype SignatureBytes = 32;

MediaType ByExtension(const QString& extension) {
  static const QHash<QString, MediaType> types{
      {QStringLiteral(".wav"), mtWave}, {QStringLiteral(".aif"), mtAiff},    {QStringLiteral(".mid"), mtMidi},
      {QStringLiteral(".rmi"), mtMidi}, {QStringLiteral(".avi"), mtAvi},     {QStringLiteral(".mov"), mtQuickTime},
      {QStringLiteral(".mpg"), mtMpeg}, {QStringLiteral(".mp3"), mtMp3},     {QStringLiteral(".au"), mtAu},
      {QStringLiteral(".snd"), mtAu},   {QStringLiteral(".wma"), mtWma},     {QStringLiteral(".wmv"), mtWmv},
      {QStringLiteral(".asf"), mtAsf},  {QStringLiteral(".cda"), mtCdAudio},
  };
  return types.value(extension, mtNone);
}

// Besides the sync bits, the reserved layer 0, bitrate index 15 and sampling rate index 3 are
// refused, so fewer random bytes pass. FF FB 90 passes with layer bits 1, bitrate index 9 and rate
// index 0.
bool IsMpegAudioFrame(const QByteArray& head) {
  const auto b0 = static_cast<unsigned char>(head[0]);
  const auto b1 = static_cast<unsigned char>(head[1]);
  const auto b2 = static_cast<unsigned char>(head[2]);
  return b0 == 0xFF && (b1 & 0xF0) == 0xF0 && ((b1 >> 1) & 3) != 0 && (b2 & 0xF0) != 0xF0 && ((b2 >> 2) & 3) != 3;
}

MediaType BySignature(const QByteArray& head) {
  // The size is passed along because some words contain NUL bytes, at which a plain C string would
  // end.
  auto at = [&head](qsizetype offset, const char* word, qsizetype size = 4) {
    return head.mid(offset, size) == QByteArray(word, size);
  };
  // Several formats share the RIFF container, so the word at offset 8 decides among them.
  const bool riff = at(0, "RIFF");
  if (riff && at(8, "WAVE"))
    return mtWave;
  if (at(0, "FORM") && at(8, "AIFF") && at(12, "COMM"))
    return mtAiff;
  if ((at(0, "MThd") && at(4, "\0\0\0\6") && at(14, "MTrk")) || (riff && at(8, "RMID")))
    return mtMidi;
  if (riff && at(8, "AVI "))
    return mtAvi;
  if (at(4, "mdat") || at(4, "moov") || at(12, "mdat") || at(12, "moov"))
    return mtQuickTime;
  if (at(0, "\0\0\1\xBA") || at(0, "\0\0\1\xB3") ||
      (riff && at(8, "CDXA") && at(12, "fmt ") && at(24, "\x31\x11\x58\x41")))
    return mtMpeg;
  if (at(0, "ID3", 3) || IsMpegAudioFrame(head) || (riff && at(8, "RMP3")))
    return mtMp3;
  if (at(0, ".snd"))
    return mtAu;
  return mtNone;
}

}  // namespace

MediaType MediaTypeOf(const QString& fileName) {
  const MediaType known = ByExtension(LowerExtension(fileName));
  if (known != mtNone)
    return known;
  const RegularFileRead head = ReadRegularFilePrefix(fileName, SignatureBytes);
  // A shorter file is mtNone, so BySignature can index without checks; its furthest word ends at
  // byte 28.
  if (head.result != RegularFileRead::Read || head.data.size() < SignatureBytes)
    return mtNone;
  return BySignature(head.data);
}

// mtWmv, 0x8000000A, turns negative here, while mtWma stays 9 and mtNone stays 0.
bool IsVideoFile(const QString& fileName) { return static_cast<std::int32_t>(MediaTypeOf(fileName)) < 0; }
