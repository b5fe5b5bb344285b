/*
 * Turns three link formats into one ShellLinkInfo and writes new links as desktop entries. Read
 * picks the parser by extension: text entries go through an INI document, and any other file is
 * taken as a binary shortcut. The binary parser moves one offset through the item-id list, the
 * link info and the strings, in that order, because a block's start is known only from the sizes
 * before it.
 */
#include "ShellLink.h"

#include "CheckedFileWriter.h"
#include "FileExtension.h"
#include "IniDocument.h"
#include "ProfileFile.h"
#include "RegularFile.h"
#include "SystemCodec.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>

namespace {

// Bits of the header's flags. All but kIsUnicode say that an optional block is present; kIsUnicode
// sets the character size of the strings.
constexpr quint32 kHasIdList = 0x1;
constexpr quint32 kHasLinkInfo = 0x2;
constexpr quint32 kHasName = 0x4;
constexpr quint32 kHasRelativePath = 0x8;
constexpr quint32 kHasWorkingDir = 0x10;
constexpr quint32 kHasArguments = 0x20;
constexpr quint32 kHasIconLocation = 0x40;
constexpr quint32 kIsUnicode = 0x80;
// The fixed header is 76 bytes long, and its first field must hold this same number.
constexpr qsizetype kHeaderSize = 0x4C;

// Bounds-checked little-endian reads over the file's bytes.
class Reader {
public:
  explicit Reader(const QByteArray& data) : data_(data) {}
  bool Has(qsizetype at, qsizetype count) const { return at >= 0 && count >= 0 && at + count <= data_.size(); }
  uchar U8(qsizetype at) const { return Has(at, 1) ? uchar(data_[at]) : 0; }
  // A read past the end gives 0, not an error, so callers that must tell the two apart ask Has
  // first.
  quint16 U16(qsizetype at) const {
    if (!Has(at, 2))
      return 0;
    return quint16(uchar(data_[at])) | quint16(uchar(data_[at + 1])) << 8;
  }
  // The halves are checked separately: with two bytes left, the high half reads as 0.
  quint32 U32(qsizetype at) const { return quint32(U16(at)) | quint32(U16(at + 2)) << 16; }
  // A NUL-terminated byte string starting at 'at' and ending before 'limit'.
  QString Ansi(qsizetype at, qsizetype limit) const {
    if (!Has(at, 1))
      return QString();
    limit = std::min(limit, data_.size());
    qsizetype end = at;
    while (end < limit && data_[end] != '\0')
      ++end;
    return DecodeAnsi(data_.mid(at, end - at));
  }
  // Stops at a zero unit or when fewer than two bytes remain before the limit, so an odd last byte
  // is ignored.
  QString Utf16(qsizetype at, qsizetype limit) const {
    limit = std::min(limit, data_.size());
    QString text;
    for (qsizetype p = at; p + 1 < limit; p += 2) {
      const quint16 unit = U16(p);
      if (unit == 0)
        break;
      text.append(QChar(unit));
    }
    return text;
  }
  static QString DecodeAnsi(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // One invalid sequence turns the whole string into Latin-1: a lone byte E9 becomes "é".
    // hasError is meaningful only after the decoding above.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
  }

private:
  // Held by reference, so the byte array must outlive the Reader.
  const QByteArray& data_;
};

QString JoinWindowsPath(const QString& base, const QString& suffix) {
  if (suffix.isEmpty())
    return base;
  // A drive root already ends in a backslash: "C:\" and "Dir" give "C:\Dir", not a doubled
  // separator.
  if (base.isEmpty() || base.endsWith(QLatin1Char('\\')))
    return base + suffix;
  return base + QLatin1Char('\\') + suffix;
}

// The item-id list: a root (virtual folder), a drive, then folder and file
// items whose long names sit in an extension block when present.
QString PathFromIdList(const Reader& in, qsizetype at, qsizetype end) {
  QString path;
  while (in.Has(at, 2)) {
    const quint16 size = in.U16(at);
    // The size counts its own two bytes, so an item below 3 has no type byte. Zero ends the list,
    // and an item running past the end stops the walk with the path built so far.
    if (size == 0 || size < 3 || at + size > end)
      break;
    const uchar type = in.U8(at + 2);
    // Two size bytes, the type, one more byte and a 16-byte GUID make the 20 bytes needed.
    if (type == 0x1F && size >= 20) {
      // A GUID is stored little-endian in its first three fields.
      const qsizetype g = at + 4;
      const QUuid guid(in.U32(g), in.U16(g + 4), in.U16(g + 6), in.U8(g + 8), in.U8(g + 9), in.U8(g + 10),
                       in.U8(g + 11), in.U8(g + 12), in.U8(g + 13), in.U8(g + 14), in.U8(g + 15));
      path = QStringLiteral("::") + guid.toString(QUuid::WithBraces).toUpper();
    } else if ((type & 0x70) == 0x20) {
      // A drive replaces the path instead of extending it, so a root item followed by "C:\" and
      // "Dir" ends as "C:\Dir" without the root's moniker.
      path = in.Ansi(at + 3, at + size);
    } else if ((type & 0x70) == 0x30 && size > 14) {
      // The short name is the fallback when no extension block or no long name is found.
      QString name = in.Ansi(at + 14, at + size);
      // Long name: the extension block (signature 0xBEEF0004) holds it in UTF-16.
      qsizetype shortEnd = at + 14;
      while (shortEnd < at + size && in.U8(shortEnd) != 0)
        ++shortEnd;
      // Steps over the NUL and then up to an even offset: a NUL at 126 gives 127, then 128, where
      // the block is expected.
      ++shortEnd;
      if (shortEnd % 2)
        ++shortEnd;
      if (in.Has(shortEnd, 8) && in.U32(shortEnd + 4) == 0xBEEF0004) {
        const quint16 version = in.U16(shortEnd + 2);
        // Later versions hold more fields before the name: version 3 has it 22 bytes into the
        // block, version 8 at 42 and version 9 at 46.
        const qsizetype nameAt = shortEnd + (version >= 9 ? 46 : version >= 7 ? 42 : version >= 3 ? 22 : 18);
        const QString longName = in.Utf16(nameAt, at + size);
        if (!longName.isEmpty())
          name = longName;
      }
      path = JoinWindowsPath(path, name);
    }
    // Unknown item types add nothing to the path but are still stepped over by their size.
    at += size;
  }
  return path;
}

QString LinkInfoPath(const Reader& in, qsizetype at) {
  const quint32 size = in.U32(at);
  const quint32 headerSize = in.U32(at + 4);
  // The seven fixed fields take 0x1C bytes. A smaller block yields no path, though the caller
  // still skips it and goes on to the strings.
  if (size < 0x1C || !in.Has(at, size) || headerSize > size)
    return QString();
  const qsizetype end = at + size;
  const quint32 flags = in.U32(at + 8);
  const quint32 localBase = in.U32(at + 16);
  const quint32 networkLink = in.U32(at + 20);
  const quint32 suffixOffset = in.U32(at + 24);
  // A header of 0x24 bytes or more has two further offsets, at 28 and 32, to UTF-16 forms of the
  // base and the suffix. These are preferred when not zero.
  const bool unicodeOffsets = headerSize >= 0x24;
  QString suffix =
      unicodeOffsets && in.U32(at + 32) ? in.Utf16(at + in.U32(at + 32), end) : in.Ansi(at + suffixOffset, end);
  // A local path wins; the network name is tried only when there is none or it is empty.
  if (flags & 0x1) {
    const QString base =
        unicodeOffsets && in.U32(at + 28) ? in.Utf16(at + in.U32(at + 28), end) : in.Ansi(at + localBase, end);
    if (!base.isEmpty())
      return JoinWindowsPath(base, suffix);
  }
  if ((flags & 0x2) && networkLink > 0 && networkLink < size) {
    // Offsets in the network part count from its own start, not from the start of the link info.
    const qsizetype net = at + networkLink;
    const quint32 netNameOffset = in.U32(net + 8);
    // A name offset of exactly 0x14 means the name itself starts at byte 20. Only a larger one
    // leaves room there for the offset of a UTF-16 name.
    const QString netName = netNameOffset > 0x14 && in.U32(net + 20) ? in.Utf16(net + in.U32(net + 20), end)
                                                                     : in.Ansi(net + netNameOffset, end);
    if (!netName.isEmpty())
      return JoinWindowsPath(netName, suffix);
  }
  return QString();
}

// Link files are read when merely focused; none worth reading is larger.
constexpr qint64 kMaxEntryBytes = 256 * 1024;
constexpr qint64 kMaxShortcutBytes = 1024 * 1024;

// The keys of a desktop entry or an internet shortcut, read with a bound.
class EntryFile {
public:
  explicit EntryFile(const QString& path) {
    // The result is not examined: a file that is refused or fails to read leaves no data, so an
    // empty document is parsed.
    document_ = IniDocument::Parse(ReadRegularFile(path, kMaxEntryBytes).data);
  }
  bool SectionExists(const QString& group) const { return document_.HasSection(SystemCodec::Encode(group)); }
  QString ReadString(const QString& group, const QString& key, const QString& def) const {
    QByteArray value;
    if (!document_.Value(SystemCodec::Encode(group), SystemCodec::Encode(key), &value))
      return def;
    // The cut is made on bytes, before decoding, and on a character boundary, so the limit cannot
    // split a character.
    return SystemCodec::Decode(SystemCodec::CutToBytes(value, ProfileFile::kValueBufferSize - 1));
  }
  int ReadInteger(const QString& group, const QString& key, int def) const {
    int value = def;
    // A missing key arrives as empty text; def is returned whenever the text does not parse.
    return ProfileFile::ParseInteger(ReadString(group, key, QString()), &value) ? value : def;
  }

private:
  IniDocument document_;
};

std::optional<ShellLinkInfo> ReadDesktopEntry(const QString& path) {
  const EntryFile file(path);
  const QString group = QStringLiteral("Desktop Entry");
  if (!file.SectionExists(group))
    return std::nullopt;
  ShellLinkInfo info;
  const QString type = file.ReadString(group, QStringLiteral("Type"), QString());
  info.name = file.ReadString(group, QStringLiteral("Name"), QString());
  info.iconLocation = file.ReadString(group, QStringLiteral("Icon"), QString());
  info.workingDir = file.ReadString(group, QStringLiteral("Path"), QString());
  if (type == QStringLiteral("Link")) {
    info.kind = ShellLinkInfo::DesktopLink;
    info.url = file.ReadString(group, QStringLiteral("URL"), QString());
    const QUrl url(info.url);
    // Only a local URL fills target; for others it stays empty and url alone tells where the link
    // leads.
    if (url.isLocalFile())
      info.target = url.toLocalFile();
  } else if (type == QStringLiteral("Application")) {
    info.kind = ShellLinkInfo::DesktopApplication;
    info.exec = file.ReadString(group, QStringLiteral("Exec"), QString());
  } else {
    // Any other or missing Type is reported as no link at all.
    return std::nullopt;
  }
  return info;
}

std::optional<ShellLinkInfo> ReadInternetShortcut(const QString& path) {
  const EntryFile file(path);
  const QString group = QStringLiteral("InternetShortcut");
  const QString url = file.ReadString(group, QStringLiteral("URL"), QString());
  // The URL is the one key required; a missing section ends here too.
  if (url.isEmpty())
    return std::nullopt;
  ShellLinkInfo info;
  info.kind = ShellLinkInfo::InternetShortcut;
  info.url = url;
  info.iconLocation = file.ReadString(group, QStringLiteral("IconFile"), QString());
  info.iconIndex = file.ReadInteger(group, QStringLiteral("IconIndex"), 0);
  if (QUrl(url).isLocalFile())
    info.target = QUrl(url).toLocalFile();
  return info;
}

QString EscapeDesktopValue(QString value) {
  // Backslashes must be doubled first. Done last, this would also double those added for line
  // breaks and tabs, and a newline would read back as a backslash and an "n".
  value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
  return value;
}

}  // namespace

bool ShellLink::IsLinkFile(const QString& path) {
  const QString ext = LowerExtension(path);
  return ext == QStringLiteral(".lnk") || ext == QStringLiteral(".desktop") || ext == QStringLiteral(".url");
}

std::optional<ShellLinkInfo> ShellLink::ParseWindowsShortcut(const QByteArray& data) {
  const Reader in(data);
  // Needs a whole header that states its own size and has the expected first field of the class id
  // at offset 4.
  if (!in.Has(0, kHeaderSize) || in.U32(0) != kHeaderSize || in.U32(4) != 0x00021401)
    return std::nullopt;
  ShellLinkInfo info;
  info.kind = ShellLinkInfo::WindowsShortcut;
  const quint32 flags = in.U32(0x14);
  info.fileAttributes = in.U32(0x18);
  // The cast keeps negative indexes: 0xFFFFFFFF becomes -1.
  info.iconIndex = static_cast<int>(in.U32(0x38));
  info.showCommand = static_cast<int>(in.U32(0x3C));
  qsizetype at = kHeaderSize;
  if (flags & kHasIdList) {
    // This size leaves out its own two bytes, hence the extra 2 below; the link info's size
    // includes its own field.
    const quint16 size = in.U16(at);
    if (!in.Has(at + 2, size))
      return std::nullopt;
    info.idListPath = PathFromIdList(in, at + 2, at + 2 + size);
    at += 2 + size;
  }
  if (flags & kHasLinkInfo) {
    const quint32 size = in.U32(at);
    // A size under 4 could not even cover the size field.
    if (size < 4 || !in.Has(at, size))
      return std::nullopt;
    info.target = LinkInfoPath(in, at);
    at += size;
  }
  const bool unicode = flags & kIsUnicode;
  // Reads one counted string at the current offset and moves past it. The count is in characters:
  // 5 in Unicode take 10 bytes and move the offset by 12. On failure the offset stays put.
  auto nextString = [&](QString* out) {
    const quint16 count = in.U16(at);
    const qsizetype bytes = unicode ? qsizetype(count) * 2 : count;
    if (!in.Has(at + 2, bytes))
      return false;
    *out = unicode ? in.Utf16(at + 2, at + 2 + bytes) : Reader::DecodeAnsi(data.mid(at + 2, bytes));
    at += 2 + bytes;
    return true;
  };
  // The strings carry no tags, so this must be their order in the file, and only those flagged may
  // be read.
  const std::pair<quint32, QString*> strings[] = {{kHasName, &info.name},
                                                  {kHasRelativePath, &info.relativePath},
                                                  {kHasWorkingDir, &info.workingDir},
                                                  {kHasArguments, &info.arguments},
                                                  {kHasIconLocation, &info.iconLocation}};
  for (const auto& [flag, field] : strings)
    if ((flags & flag) && !nextString(field))
      break;  // a truncated string block leaves what was read
  // The item-id path stands in for a missing target only if it looks like a drive path: "C:\Dir"
  // qualifies, while a "::" moniker is kept out although it contains colons.
  if (info.target.isEmpty() && !info.idListPath.startsWith(QStringLiteral("::")) &&
      info.idListPath.contains(QLatin1Char(':')))
    info.target = info.idListPath;
  return info;
}

std::optional<ShellLinkInfo> ShellLink::Read(const QString& path) {
  const QString ext = LowerExtension(path);
  if (ext == QStringLiteral(".desktop"))
    return ReadDesktopEntry(path);
  if (ext == QStringLiteral(".url"))
    return ReadInternetShortcut(path);
  const RegularFileRead file = ReadRegularFile(path, kMaxShortcutBytes);
  if (file.result != RegularFileRead::Read)
    return std::nullopt;
  return ParseWindowsShortcut(file.data);
}

bool ShellLink::WriteDesktopEntry(const QString& path, const ShellLinkInfo& info) {
  QByteArray text = "[Desktop Entry]\n";
  // Empty values are left out, so optional keys need no test at the call.
  auto line = [&](const char* key, const QString& value) {
    if (!value.isEmpty())
      text += QByteArray(key) + '=' + EscapeDesktopValue(value).toUtf8() + '\n';
  };
  // Without a name the file's own is used, minus the last extension: "notes.v2.desktop" gives
  // "notes.v2".
  const QString name = info.name.isEmpty() ? QFileInfo(path).completeBaseName() : info.name;
  if (!info.exec.isEmpty()) {
    line("Type", QStringLiteral("Application"));
    line("Name", name);
    line("Exec", info.exec);
    line("Path", info.workingDir);
  } else {
    const QString url = info.url.isEmpty() ? QUrl::fromLocalFile(info.target).toString() : info.url;
    // With neither exec, url nor target there is nothing to link to, and no file is written.
    if (url.isEmpty())
      return false;
    line("Type", QStringLiteral("Link"));
    line("Name", name);
    line("URL", url);
  }
  line("Icon", info.iconLocation);
  return CheckedFileWriter::Save(path, text);
}
