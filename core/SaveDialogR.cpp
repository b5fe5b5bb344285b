/*
 * Builds a save dialog request from the public fields and copies the chosen name and type back
 * only when the dialog is accepted. The request carries a callback to NameForType, so the name can
 * follow a change of type.
 */
#include "SaveDialogR.h"

#include "platform/Prompt.h"

#include <QFileInfo>

int TSaveDialogR::PairCount(const QString& filter) {
  return static_cast<int>(filter.split(QLatin1Char('|')).size() / 2);
}

QString TSaveDialogR::TypeExtension(const QString& filter, int index) {
  const QStringList fields = filter.split(QLatin1Char('|'));
  // Captions and patterns alternate, so type 2 has its pattern in field 3; of "*.jpg;*.jpeg" only
  // ".jpg" is used.
  const qsizetype at = 2 * qsizetype(index) - 1;
  if (index < 1 || at >= fields.size())
    return QString();
  const QString mask = fields[at].section(QLatin1Char(';'), 0, 0).trimmed();
  const qsizetype dot = mask.lastIndexOf(QLatin1Char('.'));
  if (dot < 0)
    return QString();
  const QString ext = mask.mid(dot);
  return ext == QStringLiteral(".*") || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')) ? QString()
                                                                                                         : ext;
}

QString TSaveDialogR::NameForType(const QString& filter, int index, const QString& currentName) {
  if (currentName.isEmpty() || QFileInfo(currentName).isDir() || currentName.endsWith(QLatin1Char('/')))
    return QString();
  const QString bare = QFileInfo(currentName).fileName();
  const QString ext = TypeExtension(filter, index);
  if (ext.isEmpty())
    return bare;
  // "photo.bmp" becomes "photo.png" for "*.png". A leading dot does not start an extension, so
  // ".profile" becomes ".profile.png".
  const qsizetype dot = bare.lastIndexOf(QLatin1Char('.'));
  return (dot > 0 ? bare.left(dot) : bare) + ext;
}

bool TSaveDialogR::Execute(QWidget* parent) {
  if (FilterIndex < 0 || FilterIndex > PairCount(Filter))
    FilterIndex = 0;
  // An index of 0, also set for one out of range, shows the first type.
  const int shown = FilterIndex == 0 ? 1 : FilterIndex;
  FileDialogRequest request;
  request.kind = FileDialogRequest::Save;
  request.title = Title;
  request.filter = Filter;
  request.filterIndex = shown;
  request.initialFolder = InitialDir.isEmpty() ? QFileInfo(FileName).absolutePath() : InitialDir;
  request.fileName = NameForType(Filter, shown, FileName);
  const QString filter = Filter;
  request.nameForType = [filter](int index, const QString& current) { return NameForType(filter, index, current); };
  if (!Prompt::FileDialog(request, parent))
    return false;
  FileName = request.fileName;
  FilterIndex = request.filterIndex;
  return true;
}
