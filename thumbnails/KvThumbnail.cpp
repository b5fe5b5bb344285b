/*
 * Sends a path to one of the base class's makes according to the kind the classifier gives it, and
 * supplies the picture loader that MakeImage uses for extensions other than BMP and JPEG. Both
 * need Examine to be set first and return false without it.
 */
#include "thumbnails/KvThumbnail.h"

#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "platform/FileName.h"
#include "platform/ProfileFile.h"

TKvThumbnail::TKvThumbnail(QObject* owner) : TThumbnail(owner) {}

TKvThumbnail::~TKvThumbnail() = default;

bool TKvThumbnail::MakeThumbnail(QImage& dest, const QString& path) {
  if (!Examine)
    return false;
  switch (Examine->Classify(path)) {
    case ckImage: return MakeImage(dest, path);
    case ckText: return MakeText(dest, path);
    case ckMedia: return MakeMedia(dest, path);
    case ckHtml: return MakeHtml(dest, path);
    // A path of no listed kind leaves the switch and may still be a folder, which is tested last.
    default: break;
  }
  // The root of the file system gets no folder card.
  if (path.size() > 1 && path != QLatin1String("//") && FileName::IsFolder(path))
    return MakeFolder(dest, path);
  return false;
}

void TKvThumbnail::ReadSettings(ProfileFile& ini) {
  const int pattern = ini.ReadInteger(QStringLiteral("Thumbnail"), QStringLiteral("TxtPtn"), 2);
  TextPattern = pattern < 0 || pattern > 3 ? 2 : pattern;
}

bool TKvThumbnail::LoadPicture(QImage& bitmap, const QString& path) {
  if (!Examine || !Examine->PlugIn())
    return false;
  // Created at the first picture that needs it; the settings are copied from the classifier's
  // loader at that moment only.
  if (!FPlugIn) {
    FPlugIn = std::make_unique<TPlugIn>();
    FPlugIn->AutoSusie = Examine->PlugIn()->AutoSusie;
    FPlugIn->SetPluginPath(Examine->PlugIn()->PluginPath());
  }
  if (!FPlugIn->LoadFromFile(path, bitmap))
    return false;
  if (bitmap.format() != QImage::Format_BGR888)
    bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
  return !bitmap.isNull();
}
