/*
 * Classifies names by looking their extension up in six lists, in kind order. ReadSettings fills
 * the lists from the settings file or, on the first run, from the picture loader and built-in
 * defaults, which it then stores. Until it has run, the lists are empty and Classify answers
 * ckNone. The animated GIF test stands apart and reads the start of the file itself.
 */
#include "contents/KvExamine.h"

#include "contents/TSPlug.h"
#include "platform/FileExtension.h"
#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"

bool IsAnimatedGif(const QString& path) {
  // Header, the largest colour table and the looping block, plus the byte after it.
  constexpr qint64 kLookedAt = 13 + 3 * 256 + 20;
  const QByteArray data = ReadRegularFilePrefix(path, kLookedAt).data;
  const qint64 size = data.size();
  if (size < 20)
    return false;
  const QByteArray header = data.left(13);
  if (header.left(3).toUpper() != "GIF")
    return false;
  const auto flags = static_cast<unsigned char>(header[10]);
  // The low three bits give the colour table size: flags 0xF7 mean 3 * 256 = 768 bytes, so the
  // first block starts at 781. Without bit 0x80 there is no table and it starts at 13.
  const qint64 offset = (flags & 0x80) ? 13 + 3 * (qint64(1) << ((flags & 7) + 1)) : 13;
  // This guarantees the 16 bytes indexed below. For offset 781 at least 801 bytes are needed,
  // exactly kLookedAt.
  if (size <= offset + 19)
    return false;
  const QByteArray block = data.mid(offset, 16);
  if (static_cast<unsigned char>(block[0]) != 0x21 || static_cast<unsigned char>(block[1]) != 0xFF)
    return false;
  if (block[2] != 11 || block.mid(3, 11).toUpper() != "NETSCAPE2.0")
    return false;
  // Byte 14 is the length of the sub-block and byte 15 its id.
  return block[15] == 1;
}

// Nothing is loaded until the loader is first needed.
TKvExamine::TKvExamine() : FPlugIn(std::make_unique<TPlugIn>()) {}

TKvExamine::~TKvExamine() = default;

ContentKind TKvExamine::Classify(const QString& fileName) const {
  const QString ext = LowerExtension(fileName);
  if (ext.isEmpty())
    return FDefaultKind;
  // The first match wins, so an extension in both the image and the HTML list is an image. List i
  // belongs to kind i + 1.
  for (int i = 0; i < 6; ++i)
    if (FLists[i].contains(ext))
      return static_cast<ContentKind>(i + 1);
  return FDefaultKind;
}

// The static empty list lets a kind out of range still return a valid reference.
const QStringList& TKvExamine::List(ContentKind kind) const {
  static const QStringList empty;
  return kind >= ckImage && kind <= ckArchive ? FLists[kind - 1] : empty;
}

QString TKvExamine::ListSection(ContentKind kind) {
  switch (kind) {
    case ckImage: return QStringLiteral("ImageView.Exts");
    case ckText: return QStringLiteral("TextEditor.Exts");
    case ckMedia: return QStringLiteral("MoviePlayer.Exts");
    case ckHtml: return QStringLiteral("Browser.Exts");
    case ckDump: return QStringLiteral("DumpEditor.Exts");
    case ckArchive: return QStringLiteral("Archiver.Exts");
    default: return {};
  }
}

// ckImage gives an empty list, because its extensions come from the loader.
QStringList TKvExamine::DefaultList(ContentKind kind) {
  switch (kind) {
    case ckText: return {".txt", ".ini", ".inf"};
    case ckMedia:
      return {".m3u", ".mid", ".mp3", ".rmi", ".wav", ".avi", ".mov", ".mpg",
              ".asf", ".asx", ".wma", ".wmv", ".ra",  ".rm",  ".ram"};
    case ckHtml: return {".htm", ".html", ".url", ".mht", ".gif"};
    case ckDump: return {".dat", ".sav"};
    case ckArchive:
      return {".lzh", ".zip", ".cab", ".tar", ".taz", ".tgz", ".gz", ".z", ".bz2", ".arj", ".rar", ".exe"};
    default: return {};
  }
}

void TKvExamine::ReadSettings(ProfileFile& ini) {
  // The path is set first because the same loader is asked for its extensions below.
  FPlugIn->SetPluginPath(ini.ReadString(QStringLiteral("Examine"), QStringLiteral("PluginPath"), QString()));
  // The flag tells whether lists were stored before. Once it is set, a section the user emptied
  // stays empty and the defaults do not return.
  if (ini.ReadBool(QStringLiteral("Window"), QStringLiteral("Find"), false)) {
    for (int i = 0; i < 6; ++i)
      FLists[i] = ini.ReadSection(ListSection(static_cast<ContentKind>(i + 1)));
  } else {
    FPlugIn->GetExtensions(FLists[0]);
    for (int i = 1; i < 6; ++i)
      FLists[i] = DefaultList(static_cast<ContentKind>(i + 1));
    ProfileUpdate update(ini);
    ini.WriteBool(QStringLiteral("Window"), QStringLiteral("Find"), true);
    for (int i = 0; i < 6; ++i)
      ini.WriteList(ListSection(static_cast<ContentKind>(i + 1)), FLists[i]);
  }
  FDefaultKind = static_cast<ContentKind>(
      static_cast<std::uint8_t>(ini.ReadInteger(QStringLiteral("Examine"), QStringLiteral("Default"), 0)));
}
