#pragma once
// TPlugIn: the picture loader. Reads BMP, JPEG, PNG, icons, cursors and
// metafiles itself and hands every other format to picture plug-ins
// (".spi" shared objects with the C interface of modules/susie/SusiePlugin.h).
// What a plug-in hands back is checked against its memory blocks before use.
// JPEG pictures come out turned as their EXIF orientation says.
//
// Threading: one host is used by one thread at a time; separate hosts may
// be used on separate threads (a plug-in library loaded by two hosts is
// shared and reference-counted).

#include "contents/PictureOutcome.h"
#include "platform/DynamicLibrary.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "modules/susie/SusiePlugin.h"

// One loaded plug-in.
struct TPlug {
  std::unique_ptr<DynamicLibrary> module;
  QString path;
  QString apiVersion;  // info 0, "00IN"
  QString about;       // info 1
  QString extensions;  // lower-case patterns joined with ";" ("*.gif;*.tif")
  QString formatList;  // "description|pattern|" for each pattern

  SusieGetPluginInfo GetPluginInfo = nullptr;
  SusieIsSupported IsSupported = nullptr;
  SusieGetPicture GetPicture = nullptr;
};

// How Load reads one picture.
struct PictureRequest {
  // When valid, a JPEG may be decoded reduced (DCT scaling) as long as it
  // still covers this box; for previews in the fit modes.
  QSize fitBox;
  // Asked while decoding; true ends the load unfinished.
  std::function<bool()> stop;
};

class TPlugIn : public QObject {
  Q_OBJECT

public:
  explicit TPlugIn(QObject* parent = nullptr);
  ~TPlugIn() override;

  // Load the plug-ins on first need (true by default).
  bool AutoSusie = true;
  // Progress reported by a plug-in while it decodes.
  std::function<void(TPlugIn* sender, int nNum, int nDenom)> OnWorking;

  // The plug-in folder; when empty at load time it comes from the registry
  // stand-in's "Path", else the installed plug-in folder.
  QString PluginPath() const { return FPluginPath; }
  void SetPluginPath(const QString& path) { FPluginPath = path; }
  bool Loaded() const { return FLoaded; }

  bool IsSupported(const QString& fileName);
  const TPlug* Plugin(int index) const;
  int LoadPlugins();
  int FreePlugins();
  bool LoadFromFile(const QString& fileName, QImage& bitmap);
  // LoadFromFile with the reason of a failure, or the note that the picture
  // is shown in part. fullSize is set to the picture's whole size (turned
  // as shown), also when the bitmap is a reduced decode.
  PictureOutcome Load(const QString& fileName, QImage& bitmap, const PictureRequest& request = {},
                      QSize* fullSize = nullptr);
  // With plug null every plug-in is tried in order.
  bool LoadFromMemory(const char* data, qint64 size, const TPlug* plug, QImage& bitmap);
  bool LoadFromStream(const QByteArray& stream, QImage& bitmap);
  bool ConvertToBmp(const QString& source, const QString& destination);

  int PluginCount() const { return static_cast<int>(FPlugins.size()); }
  // Replaces strings with the extension list (".bmp", ".jpg", ...).
  int GetExtensions(QStringList& strings);

  // The built-in extensions, in order.
  static QStringList BuiltInExtensions();
  // The registry key path of the plug-in settings ("Path" and "Activate").
  static QString RegistryKey();
  // The BMP file image made of a plug-in's header and pixel blocks, or
  // empty when the header does not match the blocks.
  static QByteArray AssembleBmp(HLOCAL info, HLOCAL pixels);

private:
  void RebuildExtensions();
  PictureOutcome LoadBuiltIn(const QString& ext, const QByteArray& data, QImage& bitmap, const PictureRequest& request,
                             QSize& fullSize);
  PictureOutcome TryPlugin(const TPlug& plug, const char* data, qint64 size, QImage& bitmap);
  void EnsureLoaded();

  bool FLoaded = false;
  QString FPluginPath;
  std::vector<std::unique_ptr<TPlug>> FPlugins;
  QStringList FExtensions;
};
