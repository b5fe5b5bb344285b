/*
 * Converts between the 128 bytes of an ID3v1 tag and the public fields, and rewrites a file with a
 * new tag. SetFilename reads the tail of the file and gives it to Parse; Save copies the audio
 * through a CheckedFileWriter and appends what Render makes. TagLib handles the layout, but text
 * passes through it as raw bytes so that this code picks the encoding. The year, and a comment
 * that uses all 30 bytes, are handled outside TagLib.
 */
#include "contents/MP3Info.h"

#include "platform/CheckedFileWriter.h"
#include "platform/FileName.h"
#include "platform/SystemCodec.h"
#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfile.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FieldBytes = 30;
// The tag starts with 3 bytes of "TAG" and three 30-byte fields, so the year is at 3 + 3 * 30 = 93
// and the comment 4 bytes later at 97.
constexpr int YearOffset = 93;
constexpr int YearBytes = 4;
constexpr int CommentOffset = 97;
constexpr int TrackOffset = 126;

// Code points in the 256 from EscapeBase stand for bytes that did not decode, so one of them rules
// Shift-JIS out.
bool IsShiftJisClean(const QString& text) {
  for (const char32_t c : text.toUcs4())
    if (c >= TextCodec::EscapeBase && c <= TextCodec::EscapeBase + 0xFF)
      return false;
  return true;
}

// UTF-8 when the bytes are valid UTF-8, else Shift-JIS when they decode
// as such, else Latin-1; up to the first NUL, trailing blanks dropped.
QString DecodeField(QByteArray bytes) {
  const qsizetype end = bytes.indexOf('\0');
  if (end >= 0)
    bytes.truncate(end);
  QString text;
  // Stateless makes an incomplete character at the end an error, so a field cut inside a UTF-8
  // character goes on to the Shift-JIS attempt.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  text = utf8.decode(bytes);
  if (utf8.hasError()) {
    TextFormat format;
    format.encoding = TextFormat::ShiftJis;
    text = TextCodec::Decode(bytes, format, false);
    if (!IsShiftJisClean(text))
      text = QString::fromLatin1(bytes);
  }
  while (!text.isEmpty() && text.back().isSpace())
    text.chop(1);
  return text;
}

// The result has exactly the given number of bytes, which keeps later fields at their offsets: a
// 5-byte title in a 30-byte field gets 25 NULs.
QByteArray EncodeField(const QString& text, qsizetype bytes) {
  QByteArray encoded = SystemCodec::CutToBytes(SystemCodec::Encode(text), bytes);
  encoded.append(QByteArray(bytes - encoded.size(), '\0'));
  return encoded;
}

QString FromTagLib(const TagLib::String& text) { return QString::fromStdWString(text.toWString()); }

// Carries tag text between the file's bytes and TagLib unchanged: a field
// reaches TagLib as the code points of its bytes and leaves it the same way,
// so the code page is ours to choose.
class ByteStringHandler : public TagLib::ID3v1::StringHandler {
public:
  TagLib::String parse(const TagLib::ByteVector& data) const override {
    return TagLib::String(data, TagLib::String::Latin1);
  }
  TagLib::ByteVector render(const TagLib::String& s) const override { return s.data(TagLib::String::Latin1); }
};

// The handler applies to TagLib's ID3v1 tags as a whole, so it is set once for the process, under
// call_once as threads may race here. It is static because TagLib keeps the pointer. Parse and
// Render must call this before they touch a tag.
void UseByteStrings() {
  static std::once_flag once;
  static const ByteStringHandler handler;
  std::call_once(once, [] { TagLib::ID3v1::Tag::setStringHandler(&handler); });
}

// Latin-1 maps each byte to the code point of the same value, so 0x83 becomes U+0083 and the
// overload below turns it back into 0x83.
TagLib::String Bytes(const QByteArray& bytes) {
  return TagLib::String(TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size())),
                        TagLib::String::Latin1);
}

QByteArray Bytes(const TagLib::String& text) {
  const TagLib::ByteVector data = text.data(TagLib::String::Latin1);
  return QByteArray(data.data(), data.size());
}

// TagLib reads a tag from a file; this one is the 128 bytes in memory.
class TagBytes : public TagLib::File {
public:
  explicit TagBytes(TagLib::IOStream* stream) : TagLib::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }
};

// Closes the descriptor on every return path; a failed open leaves -1, which is skipped.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0)
      ::close(fd);
  }
};

// Succeeds only when all size bytes were read. pread may deliver less than asked, so the loop goes
// on from where it stopped; an end of file before that is a failure.
bool ReadAt(int fd, char* data, qint64 size, qint64 offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, static_cast<size_t>(size), offset);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= n;
    offset += n;
  }
  return true;
}

// The last 128 bytes of a regular file, empty when it is shorter.
QByteArray TagBytesOf(int fd, qint64 size) {
  if (size < TMP3Info::TagSize)
    return {};
  QByteArray tag(TMP3Info::TagSize, Qt::Uninitialized);
  // In a file of 1000 bytes the tag is read from offset 872.
  if (!ReadAt(fd, tag.data(), tag.size(), size - TMP3Info::TagSize))
    return {};
  return tag;
}

}  // namespace

const QStringList& TMP3Info::Genres() {
  static const QStringList genres = [] {
    QStringList names;
    for (const TagLib::String& name : TagLib::ID3v1::genreList())
      names.append(FromTagLib(name));
    return names;
  }();
  return genres;
}

// A tag of the wrong size or without "TAG" returns false before any field is changed.
bool TMP3Info::Parse(const QByteArray& tag) {
  if (tag.size() != TagSize || !tag.startsWith("TAG"))
    return false;
  UseByteStrings();
  TagLib::ByteVector data(tag.constData(), TagSize);
  // The tag reads through file, and file through stream, so both are declared before parsed and
  // outlive it. The tag offset is 0 because the stream holds nothing else.
  TagLib::ByteVectorStream stream(data);
  TagBytes file(&stream);
  const TagLib::ID3v1::Tag parsed(&file, 0);
  Title = DecodeField(Bytes(parsed.title()));
  Artist = DecodeField(Bytes(parsed.artist()));
  Album = DecodeField(Bytes(parsed.album()));
  // The year is text of its own (TagLib keeps it as a number).
  Year = DecodeField(tag.mid(YearOffset, YearBytes));
  Comment = DecodeField(Bytes(parsed.comment()));
  // TagLib reports a missing track as 0, which becomes this class's 255.
  TrackNo = parsed.track() == 0 ? 255 : static_cast<int>(parsed.track());
  GenreID = static_cast<int>(parsed.genreNumber());
  return true;
}

QByteArray TMP3Info::Render() const {
  UseByteStrings();
  const bool hasTrack = TrackNo >= 0 && TrackNo < 255;
  // ID3v1.1 keeps the last two comment bytes for the track.
  const QByteArray comment = EncodeField(Comment, hasTrack ? FieldBytes - 2 : FieldBytes);
  TagLib::ID3v1::Tag tag;
  tag.setTitle(Bytes(EncodeField(Title, FieldBytes)));
  tag.setArtist(Bytes(EncodeField(Artist, FieldBytes)));
  tag.setAlbum(Bytes(EncodeField(Album, FieldBytes)));
  tag.setComment(Bytes(comment.left(FieldBytes - 2)));
  tag.setTrack(hasTrack ? static_cast<unsigned int>(TrackNo) : 0);
  // A genre that does not fit the single byte is written as 255, no genre.
  tag.setGenreNumber(static_cast<unsigned int>(GenreID < 0 || GenreID > 255 ? 255 : GenreID));
  const TagLib::ByteVector rendered = tag.render();
  QByteArray bytes(rendered.data(), rendered.size());
  // The year text replaces what TagLib rendered, since a number could not keep text that is not a
  // plain year.
  bytes.replace(YearOffset, YearBytes, EncodeField(Year, YearBytes));
  // Without a track the comment owns all 30 bytes, so bytes 97 to 126 are overwritten; the genre
  // at byte 127 is left alone.
  if (!hasTrack)
    bytes.replace(CommentOffset, FieldBytes, comment);
  return bytes;
}

// Fields are reset before the file is opened, so a file without a tag shows defaults and not the
// previous file's text.
void TMP3Info::SetFilename(const QString& path) {
  FFilename = path;
  FValid = false;
  Title.clear();
  Artist.clear();
  Album.clear();
  Year.clear();
  Comment.clear();
  TrackNo = 255;
  GenreID = 12;
  // O_NONBLOCK keeps the open from hanging on a pipe with no writer; fstat then checks the opened
  // file itself and refuses what is not regular.
  const Descriptor file{::open(FileName::Encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  struct stat info {};
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
    return;
  FValid = Parse(TagBytesOf(file.fd, info.st_size));
}

bool TMP3Info::Save() {
  FSaved = false;
  FError = 0;
  const QByteArray native = FileName::Encode(FFilename);
  const Descriptor file{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  struct stat info {};
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0) {
    FError = errno;
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    FError = EINVAL;
    return false;
  }
  // The copy would replace a file the user marked read-only.
  if ((info.st_mode & S_IWUSR) == 0 || ::access(native.constData(), W_OK) != 0) {
    FError = EACCES;
    return false;
  }
  const QByteArray oldTag = TagBytesOf(file.fd, info.st_size);
  // An existing tag is left out of the copy: 1000 bytes with a tag copy 872, without one all 1000,
  // and the new tag follows either way.
  const qint64 audioBytes = oldTag.startsWith("TAG") ? info.st_size - TagSize : info.st_size;

  CheckedFileWriter writer(native);
  if (!writer.Open()) {
    FError = writer.error();
    return false;
  }
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (qint64 at = 0; at < audioBytes;) {
    // The last chunk is shortened so that the copy stops exactly at the end of the audio.
    const qint64 n = std::min<qint64>(chunk.size(), audioBytes - at);
    if (!ReadAt(file.fd, chunk.data(), n, at)) {
      FError = errno ? errno : EIO;
      writer.Discard();
      return false;
    }
    if (!writer.Write(chunk.constData(), n)) {
      FError = writer.error();
      return false;
    }
    at += n;
  }
  // The tag goes last, and Commit runs only if it was written in full.
  if (!writer.Write(Render()) || !writer.Commit()) {
    FError = writer.error();
    return false;
  }
  FSaved = true;
  return true;
}
