#include "contents/TSPlug.h"

#include "contents/BitmapUtils.h"
#include "contents/BmpReader.h"
#include "contents/EmfPlayer.h"
#include "contents/IconReader.h"
#include "contents/JpegCodec.h"
#include "contents/MetafileReader.h"
#include "contents/PngCodec.h"
#include "platform/ProgramPaths.h"
#include "platform/Registry.h"
#include "platform/SystemCodec.h"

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

QString InfoString(SusieGetPluginInfo info, int number) {
  char buffer[InfoBufferLength + 1] = {};
  const int n = info(number, buffer, InfoBufferLength);
  if (n <= 0) return {};
  buffer[InfoBufferLength] = '\0';
  const qsizetype len = static_cast<qsizetype>(strnlen(buffer, std::min(n, InfoBufferLength)));
  return SystemCodec::Decode(QByteArrayView(buffer, len));
}

// The extensions that one plug-in's pattern field names (".gif"), stopping
// at the first entry shorter than two characters.
QStringList PatternExtensions(const QString& field) {
  QStringList result;
  for (const QString& entry : (field + QLatin1Char(';')).split(QLatin1Char(';'))) {
    if (entry.size() < 2) break;
    QString ext = entry.mid(1);
    if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
    result.append(ext);
  }
  return result;
}

QString LowerExtension(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot).toLower();
}

int ProgressThunk(int num, int denom, intptr_t userData) {
  auto* host = reinterpret_cast<TPlugIn*>(userData);
  if (host && host->OnWorking) host->OnWorking(host, num, denom);
  return 0;
}

bool ReadWholeFile(const QString& fileName, QByteArray& data) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes) return false;
  data = file.readAll();
  return true;
}

// Owns the two blocks a plug-in hands back.
struct LocalBlocks {
  HLOCAL info = nullptr;
  HLOCAL pixels = nullptr;
  ~LocalBlocks() {
    if (info) LocalUnlock(info), LocalFree(info);
    if (pixels) LocalUnlock(pixels), LocalFree(pixels);
  }
};

}  // namespace

TPlugIn::TPlugIn(QObject* parent) : QObject(parent), FExtensions(BuiltInExtensions()) {}

TPlugIn::~TPlugIn() {
  FreePlugins();
}

QStringList TPlugIn::BuiltInExtensions() {
  return {QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe"),
          QStringLiteral(".png"), QStringLiteral(".ico"), QStringLiteral(".emf"), QStringLiteral(".wmf"),
          QStringLiteral(".cur"), QStringLiteral(".ani")};
}

QString TPlugIn::RegistryKey() {
  return QStringLiteral("Software\\Kivo\\Susie\\Plug-in");
}

void TPlugIn::EnsureLoaded() {
  if (AutoSusie && !FLoaded) LoadPlugins();
}

bool TPlugIn::IsSupported(const QString& fileName) {
  EnsureLoaded();
  const QString ext = LowerExtension(fileName);
  return !ext.isEmpty() && FExtensions.contains(ext, Qt::CaseInsensitive);
}

const TPlug* TPlugIn::Plugin(int index) const {
  if (index < 0 || index >= PluginCount()) return nullptr;
  return FPlugins[index].get();
}

int TPlugIn::GetExtensions(QStringList& strings) {
  EnsureLoaded();
  strings = FExtensions;
  return static_cast<int>(strings.size());
}

int TPlugIn::LoadPlugins() {
  if (FLoaded) return PluginCount();
  if (FPluginPath.isEmpty()) {
    FPluginPath = Registry::ReadString(RegistryKey(), QStringLiteral("Path"), QString());
    if (FPluginPath.isEmpty()) FPluginPath = ProgramPaths::ModuleDir(QStringLiteral("spi"));
  }
  if (!FPluginPath.endsWith(QLatin1Char('/'))) FPluginPath += QLatin1Char('/');

  QStringList files = QDir(FPluginPath).entryList({QStringLiteral("*.spi")}, QDir::Files, QDir::Name);
  const QString activate = RegistryKey() + QStringLiteral("\\Activate");
  if (Registry::KeyExists(activate)) {
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
      if (Registry::ReadInteger(activate, files[i], -1) == 0) files.removeAt(i);
    }
  }

  for (const QString& name : files) {
    const QString path = FPluginPath + name;
    const QString real = QFileInfo(path).canonicalFilePath();
    bool known = false;
    for (const auto& p : FPlugins) known = known || p->path == path || QFileInfo(p->path).canonicalFilePath() == real;
    if (known) continue;

    auto plug = std::make_unique<TPlug>();
    plug->module = std::make_unique<QLibrary>(path);
    if (!plug->module->load()) continue;
    plug->path = path;
    plug->GetPluginInfo = reinterpret_cast<SusieGetPluginInfo>(plug->module->resolve("GetPluginInfo"));
    plug->GetPictureInfo = reinterpret_cast<SusieGetPictureInfo>(plug->module->resolve("GetPictureInfo"));
    plug->IsSupported = reinterpret_cast<SusieIsSupported>(plug->module->resolve("IsSupported"));
    plug->GetPicture = reinterpret_cast<SusieGetPicture>(plug->module->resolve("GetPicture"));
    plug->GetPreview = reinterpret_cast<SusieGetPreview>(plug->module->resolve("GetPreview"));
    int patterns = 0;
    if (plug->GetPluginInfo && plug->IsSupported && plug->GetPicture) {
      plug->apiVersion = InfoString(plug->GetPluginInfo, 0);
      plug->about = InfoString(plug->GetPluginInfo, 1);
      for (int i = 0;; ++i) {
        const QString pattern = InfoString(plug->GetPluginInfo, 2 * i + 2).toLower();
        if (pattern.isEmpty()) break;
        if (patterns > 0) plug->extensions += QLatin1Char(';');
        plug->extensions += pattern;
        const QString description = InfoString(plug->GetPluginInfo, 2 * i + 3);
        plug->formatList += description + QLatin1Char('|') + pattern + QLatin1Char('|');
        ++patterns;
      }
    }
    if (plug->apiVersion == QLatin1String("00IN") && patterns > 0) {
      FPlugins.push_back(std::move(plug));
    } else {
      plug->module->unload();
    }
  }
  RebuildExtensions();
  FLoaded = true;
  return PluginCount();
}

int TPlugIn::FreePlugins() {
  if (!FLoaded) return PluginCount();
  const int count = PluginCount();
  for (auto& p : FPlugins) p->module->unload();
  FPlugins.clear();
  RebuildExtensions();
  FLoaded = false;
  return count;
}

void TPlugIn::RebuildExtensions() {
  FExtensions = BuiltInExtensions();
  for (const auto& p : FPlugins) {
    for (const QString& ext : PatternExtensions(p->extensions))
      if (!FExtensions.contains(ext, Qt::CaseInsensitive)) FExtensions.append(ext);
  }
}

bool TPlugIn::LoadBuiltIn(const QString& ext, const QString& fileName, QImage& bitmap) {
  const bool jpeg = ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe");
  const bool known = jpeg || ext == QLatin1String(".bmp") || ext == QLatin1String(".png") ||
                     ext == QLatin1String(".ico") || ext == QLatin1String(".cur") || ext == QLatin1String(".ani") ||
                     ext == QLatin1String(".wmf") || ext == QLatin1String(".emf");
  if (!known) return false;
  QByteArray data;
  if (!ReadWholeFile(fileName, data)) return false;
  if (ext == QLatin1String(".bmp")) return BmpReader::Decode(data, bitmap);
  if (jpeg) return JpegCodec::Decode(data, bitmap);
  if (ext == QLatin1String(".png")) return PngCodec::Decode(data, bitmap);
  if (ext == QLatin1String(".ico")) return IconReader::ReadIcon(data, bitmap);
  if (ext == QLatin1String(".wmf")) return MetafileReader::ReadWmf(data, bitmap);
  if (ext == QLatin1String(".emf")) return EmfPlayer::Render(data, bitmap);
  return IconReader::ReadCursor(data, ext == QLatin1String(".ani"), bitmap);
}

bool TPlugIn::LoadFromFile(const QString& fileName, QImage& bitmap) {
  if (!QFileInfo(fileName).isFile()) return false;
  const QString ext = LowerExtension(fileName);
  if (LoadBuiltIn(ext, fileName, bitmap)) return true;
  EnsureLoaded();
  if (ext.isEmpty()) return false;
  QByteArray data;
  for (const auto& p : FPlugins) {
    if (!PatternExtensions(p->extensions).contains(ext, Qt::CaseInsensitive)) continue;
    if (data.isEmpty() && !ReadWholeFile(fileName, data)) return false;
    if (LoadFromMemory(data.constData(), data.size(), p.get(), bitmap)) return true;
  }
  return false;
}

bool TPlugIn::LoadFromMemory(const char* data, qint64 size, const TPlug* plug, QImage& bitmap) {
  if (!data || size <= 0) return false;
  EnsureLoaded();
  if (plug) return TryPlugin(*plug, data, size, bitmap);
  for (const auto& p : FPlugins)
    if (TryPlugin(*p, data, size, bitmap)) return true;
  return false;
}

bool TPlugIn::TryPlugin(const TPlug& plug, const char* data, qint64 size, QImage& bitmap) {
  try {
    QByteArray padded;
    const char* probe = data;
    if (size < MinSignatureBytes) {
      padded = QByteArray(data, static_cast<qsizetype>(size));
      padded.append(QByteArray(MinSignatureBytes - size, '\0'));
      probe = padded.constData();
    }
    if (!plug.IsSupported(nullptr, const_cast<char*>(probe))) return false;
    LocalBlocks blocks;
    if (plug.GetPicture(data, static_cast<intptr_t>(size), SPI_INPUT_MEMORY, &blocks.info, &blocks.pixels,
                        ProgressThunk, reinterpret_cast<intptr_t>(this)) != SPI_SUCCESS)
      return false;
    const QByteArray file = AssembleBmp(blocks.info, blocks.pixels);
    return !file.isEmpty() && BmpReader::Decode(file, bitmap);
  } catch (...) {
    return false;
  }
}

QByteArray TPlugIn::AssembleBmp(HLOCAL infoHandle, HLOCAL pixelHandle) {
  // The blocks come from outside code: every size is checked against the
  // block it describes before a byte is copied.
  const size_t infoSize = LocalSize(infoHandle);
  const size_t pixelSize = LocalSize(pixelHandle);
  if (infoSize < sizeof(SusieBitmapInfoHeader) || pixelSize == 0) return {};
  const auto* info = static_cast<const unsigned char*>(LocalLock(infoHandle));
  const auto* pixels = static_cast<const unsigned char*>(LocalLock(pixelHandle));
  if (!info || !pixels) return {};
  SusieBitmapInfoHeader h;
  std::memcpy(&h, info, sizeof h);
  const quint32 headerSize = qFromLittleEndian(h.biSize);
  const qint64 width = qFromLittleEndian(h.biWidth);
  const qint64 height = qAbs(qint64(qFromLittleEndian(h.biHeight)));
  const int bits = qFromLittleEndian(h.biBitCount);
  const quint32 compression = qFromLittleEndian(h.biCompression);
  const quint32 used = qFromLittleEndian(h.biClrUsed);
  if (headerSize < sizeof(SusieBitmapInfoHeader) || headerSize > infoSize) return {};
  if (width <= 0 || height <= 0 || width * height > MaxPixels) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};

  qint64 d = headerSize;
  if ((bits == 16 || bits == 32) && compression == 3) d += 12;
  if (bits != 16 && bits != 24 && bits != 32) {
    if (used > (1u << bits)) return {};
    d += 4 * qint64(used ? used : (1u << bits));
  }
  if (d > qint64(infoSize)) return {};
  if (compression == 0 || compression == 3) {
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    if (stride * height > qint64(pixelSize)) return {};
  } else if (!((compression == 1 && bits == 8) || (compression == 2 && bits == 4))) {
    return {};
  }

  QByteArray file;
  file.reserve(static_cast<qsizetype>(14 + d + qint64(pixelSize)));
  auto put16 = [&file](quint16 v) { file.append(char(v & 0xff)).append(char(v >> 8)); };
  auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)), put16(quint16(v >> 16)); };
  file.append("BM", 2);
  put32(static_cast<quint32>(d + qint64(pixelSize) + 14));
  put16(0);
  put16(0);
  put32(static_cast<quint32>(d + 14));
  file.append(reinterpret_cast<const char*>(info), static_cast<qsizetype>(d));
  file.append(reinterpret_cast<const char*>(pixels), static_cast<qsizetype>(pixelSize));
  return file;
}

bool TPlugIn::LoadFromStream(const QByteArray& stream, QImage& bitmap) {
  return LoadFromMemory(stream.constData(), stream.size(), nullptr, bitmap);
}

bool TPlugIn::ConvertToBmp(const QString& source, const QString& destination) {
  QImage bitmap;
  return LoadFromFile(source, bitmap) && SaveBmp(bitmap, destination);
}
