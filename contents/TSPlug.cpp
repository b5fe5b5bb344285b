/*
 * Loads pictures by file extension, first with the built-in readers and then with Susie plug-ins
 * found in a folder. Load reads the file once and offers the same bytes to each candidate. A
 * plug-in returns an information block and a pixel block, which AssembleBmp checks and joins into
 * a BMP file in memory, so that BmpReader decodes them like any other bitmap. Plug-ins are loaded
 * on first need, and the list of supported extensions is rebuilt whenever they are loaded or
 * freed.
 */
#include "contents/TSPlug.h"

#include "contents/BitmapUtils.h"
#include "contents/BmpReader.h"
#include "contents/EmfPlayer.h"
#include "contents/IconReader.h"
#include "contents/JpegCodec.h"
#include "contents/MetafileReader.h"
#include "contents/PngCodec.h"
#include "platform/ProgramPaths.h"
#include "platform/RegularFile.h"
#include "platform/Registry.h"
#include "platform/SystemCodec.h"
#include "platform/FileExtension.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int InfoBufferLength = 261;
// Plug-ins read their signature from the data without knowing its length;
// shorter files are handed over zero-padded to this size.
constexpr qsizetype MinSignatureBytes = 2048;
constexpr qint64 MaxPixels = qint64(1) << 26;
// No picture within the pixel cap needs more bytes than this, even uncompressed.
constexpr qint64 MaxFileBytes = MaxPixels * 4;

// A plug-in may fill the buffer without a terminator or report more than it was given; the spare
// zero byte and the minimum keep the length in range. An empty result also ends the pattern loop
// in LoadPlugins.
QString InfoString(SusieGetPluginInfo info, int number) {
  char buffer[InfoBufferLength + 1] = {};
  const int n = info(number, buffer, InfoBufferLength);
  if (n <= 0)
    return {};
  buffer[InfoBufferLength] = '\0';
  const qsizetype len = static_cast<qsizetype>(strnlen(buffer, std::min(n, InfoBufferLength)));
  return SystemCodec::Decode(QByteArrayView(buffer, len));
}

// The extensions that one plug-in's pattern field names (".gif"), stopping
// at the first entry shorter than two characters.
QStringList PatternExtensions(const QString& field) {
  // Each entry loses its first character: "*.gif;*.jpg" gives ".gif" and ".jpg", and "*png" gives
  // ".png" because the missing dot is added.
  QStringList result;
  for (const QString& entry : (field + QLatin1Char(';')).split(QLatin1Char(';'))) {
    if (entry.size() < 2)
      break;
    QString ext = entry.mid(1);
    if (!ext.startsWith(QLatin1Char('.')))
      ext.prepend(QLatin1Char('.'));
    result.append(ext);
  }
  return result;
}

// The user data is the host that TryPlugin passed to GetPicture, so OnWorking is called on the
// thread that is loading. Returning 0 tells the plug-in to go on.
int ProgressThunk(int num, int denom, intptr_t userData) {
  auto* host = reinterpret_cast<TPlugIn*>(userData);
  if (host && host->OnWorking)
    host->OnWorking(host, num, denom);
  return 0;
}

// Exif orientations 5 to 8 include a quarter turn, so width and height change places; 1 to 4 keep
// them.
bool Turned(int orientation) { return orientation >= 5; }

// Owns the two blocks a plug-in hands back.
struct LocalBlocks {
  HLOCAL info = nullptr;
  HLOCAL pixels = nullptr;
  // Runs on every way out of TryPlugin once the blocks are declared, also when GetPicture failed
  // after filling only one handle.
  ~LocalBlocks() {
    if (info)
      LocalUnlock(info), LocalFree(info);
    if (pixels)
      LocalUnlock(pixels), LocalFree(pixels);
  }
};

}  // namespace

TPlugIn::TPlugIn(QObject* parent) : QObject(parent), FExtensions(BuiltInExtensions()) {}

TPlugIn::~TPlugIn() { FreePlugins(); }

QStringList TPlugIn::BuiltInExtensions() {
  return {QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe"),
          QStringLiteral(".png"), QStringLiteral(".ico"), QStringLiteral(".emf"),  QStringLiteral(".wmf"),
          QStringLiteral(".cur"), QStringLiteral(".ani")};
}

QString TPlugIn::RegistryKey() { return QStringLiteral("Software\\Kivo\\Susie\\Plug-in"); }

void TPlugIn::EnsureLoaded() {
  // With AutoSusie off nothing is loaded from here, but plug-ins that a direct LoadPlugins() call
  // brought in are still used.
  if (AutoSusie && !FLoaded)
    LoadPlugins();
}

bool TPlugIn::IsSupported(const QString& fileName) {
  EnsureLoaded();
  const QString ext = LowerExtension(fileName);
  return !ext.isEmpty() && FExtensions.contains(ext, Qt::CaseInsensitive);
}

// The pointer stays good while more plug-ins are added, since each one is held by its own
// unique_ptr, but not after FreePlugins().
const TPlug* TPlugIn::Plugin(int index) const {
  if (index < 0 || index >= PluginCount())
    return nullptr;
  return FPlugins[index].get();
}

int TPlugIn::GetExtensions(QStringList& strings) {
  EnsureLoaded();
  strings = FExtensions;
  return static_cast<int>(strings.size());
}

int TPlugIn::LoadPlugins() {
  if (FLoaded)
    return PluginCount();
  // A path set beforehand wins, then the registry value, then the "spi" folder. The choice is
  // kept, so loading again after FreePlugins() uses the same folder.
  if (FPluginPath.isEmpty()) {
    FPluginPath = Registry::ReadString(RegistryKey(), QStringLiteral("Path"), QString());
    if (FPluginPath.isEmpty())
      FPluginPath = ProgramPaths::ModuleDir(QStringLiteral("spi"));
  }
  if (!FPluginPath.endsWith(QLatin1Char('/')))
    FPluginPath += QLatin1Char('/');

  QStringList files = QDir(FPluginPath).entryList({QStringLiteral("*.spi")}, QDir::Files, QDir::Name);
  const QString activate = RegistryKey() + QStringLiteral("\\Activate");
  if (Registry::KeyExists(activate)) {
    // Only a stored 0 switches a plug-in off; a file without a value reads as -1 and stays. Going
    // backwards keeps the indexes still to be visited right after a removal.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
      if (Registry::ReadInteger(activate, files[i], -1) == 0)
        files.removeAt(i);
    }
  }

  for (const QString& name : files) {
    const QString path = FPluginPath + name;
    // The canonical path resolves symbolic links, so one library reachable under two names is
    // loaded only once.
    const QString real = QFileInfo(path).canonicalFilePath();
    bool known = false;
    for (const auto& p : FPlugins)
      known = known || p->path == path || QFileInfo(p->path).canonicalFilePath() == real;
    if (known)
      continue;

    auto plug = std::make_unique<TPlug>();
    plug->module = std::make_unique<DynamicLibrary>(path);
    if (!plug->module->IsLoaded())
      continue;
    plug->path = path;
    plug->GetPluginInfo = plug->module->ResolveAs<SusieGetPluginInfo>("GetPluginInfo");
    plug->IsSupported = plug->module->ResolveAs<SusieIsSupported>("IsSupported");
    plug->GetPicture = plug->module->ResolveAs<SusieGetPicture>("GetPicture");
    int patterns = 0;
    if (plug->GetPluginInfo && plug->IsSupported && plug->GetPicture) {
      plug->apiVersion = InfoString(plug->GetPluginInfo, 0);
      plug->about = InfoString(plug->GetPluginInfo, 1);
      for (int i = 0;; ++i) {
        // Numbers 0 and 1 are the version and the description of the plug-in; after them come
        // pairs, 2 and 3 for the first format, 4 and 5 for the second. The first empty pattern
        // ends the list.
        const QString pattern = InfoString(plug->GetPluginInfo, 2 * i + 2).toLower();
        if (pattern.isEmpty())
          break;
        if (patterns > 0)
          plug->extensions += QLatin1Char(';');
        plug->extensions += pattern;
        const QString description = InfoString(plug->GetPluginInfo, 2 * i + 3);
        plug->formatList += description + QLatin1Char('|') + pattern + QLatin1Char('|');
        ++patterns;
      }
    }
    // "00IN" is the Susie version string of an import plug-in. A library that lacks one of the
    // three functions has an empty version here and is dropped as well.
    if (plug->apiVersion == QLatin1String("00IN") && patterns > 0)
      FPlugins.push_back(std::move(plug));
  }
  RebuildExtensions();
  FLoaded = true;
  return PluginCount();
}

int TPlugIn::FreePlugins() {
  if (!FLoaded)
    return PluginCount();
  const int count = PluginCount();
  FPlugins.clear();
  RebuildExtensions();
  // Lets the next EnsureLoaded() or LoadPlugins() search the folder again.
  FLoaded = false;
  return count;
}

void TPlugIn::RebuildExtensions() {
  FExtensions = BuiltInExtensions();
  for (const auto& p : FPlugins) {
    for (const QString& ext : PatternExtensions(p->extensions))
      if (!FExtensions.contains(ext, Qt::CaseInsensitive))
        FExtensions.append(ext);
  }
}

PictureOutcome TPlugIn::LoadBuiltIn(const QString& ext, const QByteArray& data, QImage& bitmap,
                                    const PictureRequest& request, QSize& fullSize) {
  // For the readers that answer only yes or no: any failure counts as a broken file. The reader
  // runs as the argument, so bitmap is already filled when its size is taken.
  const auto shown = [&](bool ok) -> PictureOutcome {
    if (ok)
      fullSize = bitmap.size();
    return ok ? PictureStatus::Shown : PictureStatus::Broken;
  };
  if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe")) {
    const int orientation = JpegCodec::ReadOrientation(data);
    QSize full;
    int scale = 0;
    // ReadSize comes first because full is needed below even without a fit box; with the tests
    // swapped it would stay unset.
    if (JpegCodec::ReadSize(data, full) && request.fitBox.isValid()) {
      // The scale is chosen for the picture as stored, before it is turned, so a box of 800 by 600
      // becomes 600 by 800 for a turned photograph.
      const QSize box = Turned(orientation) ? request.fitBox.transposed() : request.fitBox;
      scale = JpegCodec::ChooseScale(full.width(), full.height(), box.width(), box.height());
    }
    const PictureOutcome outcome = JpegCodec::Decode(data, bitmap, scale, request.stop);
    if (!outcome)
      return outcome;
    OrientByExif(bitmap, orientation);
    // The whole size is given as shown: a turned picture stored as 4000 by 3000 reports 3000 by
    // 4000, even if it was decoded smaller.
    fullSize = Turned(orientation) ? full.transposed() : full;
    return outcome;
  }
  if (ext == QLatin1String(".png")) {
    const PictureOutcome outcome = PngCodec::Decode(data, bitmap);
    if (outcome)
      fullSize = bitmap.size();
    return outcome;
  }
  if (ext == QLatin1String(".bmp")) {
    const PictureOutcome outcome = BmpReader::Decode(data, bitmap);
    if (outcome)
      fullSize = bitmap.size();
    return outcome;
  }
  if (ext == QLatin1String(".ico"))
    return shown(IconReader::ReadIcon(data, bitmap));
  if (ext == QLatin1String(".wmf"))
    return shown(MetafileReader::ReadWmf(data, bitmap));
  if (ext == QLatin1String(".emf"))
    return shown(EmfPlayer::Render(data, bitmap));
  if (ext == QLatin1String(".cur") || ext == QLatin1String(".ani"))
    return shown(IconReader::ReadCursor(data, ext == QLatin1String(".ani"), bitmap));
  return PictureStatus::UnknownFormat;
}

bool TPlugIn::LoadFromFile(const QString& fileName, QImage& bitmap) { return bool(Load(fileName, bitmap)); }

PictureOutcome TPlugIn::Load(const QString& fileName, QImage& bitmap, const PictureRequest& request, QSize* fullSize) {
  RegularFileRead file = ReadRegularFile(fileName, MaxFileBytes);
  if (file.result == RegularFileRead::TooLarge)
    return PictureStatus::TooLarge;
  if (file.result != RegularFileRead::Read)
    return PictureStatus::Unreadable;
  const QString ext = LowerExtension(fileName);
  QSize size;
  // Decoding goes into a local image, so the caller's bitmap changes only when there is a picture
  // to show.
  QImage builtIn;
  const PictureOutcome outcome = LoadBuiltIn(ext, file.data, builtIn, request, size);
  if (outcome == PictureStatus::Shown) {
    bitmap = builtIn;
    if (fullSize)
      *fullSize = size;
    return outcome;
  }
  // A plug-in that claims the extension may read what the built-in reader
  // could not, or could read only in part.
  EnsureLoaded();
  // Replaced only while it is UnknownFormat. If no built-in reader knows the extension, one
  // plug-in rejects the data and the next fails to decode it, the answer is Broken; a built-in
  // Broken or TooLarge stays.
  PictureOutcome best = outcome;
  if (!ext.isEmpty() && !file.data.isEmpty()) {
    for (const auto& p : FPlugins) {
      if (!PatternExtensions(p->extensions).contains(ext, Qt::CaseInsensitive))
        continue;
      QImage decoded;
      const PictureOutcome tried = TryPlugin(*p, file.data.constData(), file.data.size(), decoded);
      // True for a cut-off picture too, so the first plug-in that yields anything wins over a
      // built-in result that was only partial.
      if (tried) {
        bitmap = decoded;
        if (fullSize)
          *fullSize = bitmap.size();
        return tried;
      }
      // The most telling reason among the readers that claimed the file.
      if (best == PictureStatus::UnknownFormat)
        best = tried;
    }
  }
  if (!outcome)
    return best;
  // Reached only with a cut-off picture from the built-in reader that no plug-in replaced.
  bitmap = builtIn;
  if (fullSize)
    *fullSize = size;
  return outcome;
}

bool TPlugIn::LoadFromMemory(const char* data, qint64 size, const TPlug* plug, QImage& bitmap) {
  if (!data || size <= 0)
    return false;
  EnsureLoaded();
  // A given plug-in is the only one asked. With null, the loaded ones are tried in order; no
  // extension is known here, so their own IsSupported decides.
  if (plug)
    return bool(TryPlugin(*plug, data, size, bitmap));
  for (const auto& p : FPlugins)
    if (TryPlugin(*p, data, size, bitmap))
      return true;
  return false;
}

PictureOutcome TPlugIn::TryPlugin(const TPlug& plug, const char* data, qint64 size, QImage& bitmap) {
  QByteArray padded;
  const char* probe = data;
  // The padded copy serves the signature test alone: 100 bytes get 1948 zeros behind them.
  // GetPicture below receives the original data with its true size.
  if (size < MinSignatureBytes) {
    padded = QByteArray(data, static_cast<qsizetype>(size));
    padded.append(QByteArray(MinSignatureBytes - size, '\0'));
    probe = padded.constData();
  }
  if (!plug.IsSupported(nullptr, const_cast<char*>(probe)))
    return PictureStatus::UnknownFormat;
  LocalBlocks blocks;
  // With memory input the second argument is the length of the data, not an offset into a file.
  const int result = plug.GetPicture(data, static_cast<intptr_t>(size), SPI_INPUT_MEMORY, &blocks.info, &blocks.pixels,
                                     ProgressThunk, reinterpret_cast<intptr_t>(this));
  // Running out of memory is reported as a picture too large, apart from damaged data.
  if (result == SPI_NO_MEMORY)
    return PictureStatus::TooLarge;
  if (result != SPI_SUCCESS)
    return PictureStatus::Broken;
  const QByteArray file = AssembleBmp(blocks.info, blocks.pixels);
  if (file.isEmpty())
    return PictureStatus::Broken;
  return BmpReader::Decode(file, bitmap);
}

QByteArray TPlugIn::AssembleBmp(HLOCAL infoHandle, HLOCAL pixelHandle) {
  // The blocks come from outside code: every size is checked against the
  // block it describes before a byte is copied.
  const size_t infoSize = LocalSize(infoHandle);
  const size_t pixelSize = LocalSize(pixelHandle);
  if (infoSize < sizeof(SusieBitmapInfoHeader) || pixelSize == 0)
    return {};
  // The locks are not released here; the caller's LocalBlocks unlocks and frees both handles, so
  // the early returns need no cleanup.
  const auto* info = static_cast<const unsigned char*>(LocalLock(infoHandle));
  const auto* pixels = static_cast<const unsigned char*>(LocalLock(pixelHandle));
  if (!info || !pixels)
    return {};
  SusieBitmapInfoHeader h;
  // Copied out rather than read in place, since the block need not be aligned for the structure.
  std::memcpy(&h, info, sizeof h);
  const quint32 headerSize = qFromLittleEndian(h.biSize);
  const qint64 width = qFromLittleEndian(h.biWidth);
  // A negative height marks rows stored from the top down. Widening before qAbs matters, because
  // the lowest 32-bit value has no positive counterpart in 32 bits. The header is later copied
  // with its sign, so BmpReader still sees the row order.
  const qint64 height = qAbs(qint64(qFromLittleEndian(h.biHeight)));
  const int bits = qFromLittleEndian(h.biBitCount);
  const quint32 compression = qFromLittleEndian(h.biCompression);
  const quint32 used = qFromLittleEndian(h.biClrUsed);
  if (headerSize < sizeof(SusieBitmapInfoHeader) || headerSize > infoSize)
    return {};
  if (width <= 0 || height <= 0 || width * height > MaxPixels)
    return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return {};

  // d counts the bytes in front of the pixels: the header, then colour masks or a palette.
  qint64 d = headerSize;
  // Compression 3 means bit fields, three masks of four bytes each: a 40-byte header gives 52.
  if ((bits == 16 || bits == 32) && compression == 3)
    d += 12;
  if (bits != 16 && bits != 24 && bits != 32) {
    // Bounding the count keeps the palette size small. Zero stands for a full palette, so 4 bits
    // with a 40-byte header give 40 + 4 * 16 = 104.
    if (used > (1u << bits))
      return {};
    d += 4 * qint64(used ? used : (1u << bits));
  }
  // All d bytes are copied from the information block below, so it must really hold them.
  if (d > qint64(infoSize))
    return {};
  if (compression == 0 || compression == 3) {
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes.
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    if (stride * height > qint64(pixelSize))
      return {};
  } else if (!((compression == 1 && bits == 8) || (compression == 2 && bits == 4))) {
    // Run-length data is accepted only as kind 1 with 8 bits or kind 2 with 4 bits. Its length
    // does not follow from the dimensions, so no size is compared for it.
    return {};
  }

  QByteArray file;
  file.reserve(static_cast<qsizetype>(14 + d + qint64(pixelSize)));
  // Bytes are written lowest first whatever the machine's own order: put32(1078) appends 36 04 00
  // 00 in hexadecimal.
  auto put16 = [&file](quint16 v) { file.append(char(v & 0xff)).append(char(v >> 8)); };
  auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)), put16(quint16(v >> 16)); };
  // The 14-byte file header: the mark, the total size, two zero fields and the offset of the
  // pixels. With a 40-byte header and 256 colours d is 1064, so the offset is 1078.
  file.append("BM", 2);
  put32(static_cast<quint32>(d + qint64(pixelSize) + 14));
  put16(0);
  put16(0);
  put32(static_cast<quint32>(d + 14));
  file.append(reinterpret_cast<const char*>(info), static_cast<qsizetype>(d));
  // The whole block is copied, including any bytes after the last row; the total size above counts
  // them too.
  file.append(reinterpret_cast<const char*>(pixels), static_cast<qsizetype>(pixelSize));
  return file;
}

bool TPlugIn::LoadFromStream(const QByteArray& stream, QImage& bitmap) {
  // Only plug-ins are asked, because the built-in readers are chosen by an extension and a stream
  // has none.
  return LoadFromMemory(stream.constData(), stream.size(), nullptr, bitmap);
}

bool TPlugIn::ConvertToBmp(const QString& source, const QString& destination) {
  QImage bitmap;
  // Nothing is written to the destination unless the source could be loaded, though a cut-off
  // picture counts as loaded.
  return LoadFromFile(source, bitmap) && SaveBmp(bitmap, destination);
}
