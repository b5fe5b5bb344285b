/*
 * Builds the list of full paths offered while an address is being typed. Candidates sorts the text
 * into one of its cases, and for a path it names the folder to read and the start of the name to
 * look for; Entries then reads that folder from disk. No listing is kept between calls.
 */
#include "navigation/AddressCompletion.h"

#include "platform/MountTable.h"

#include <QDir>
#include <QFileInfo>

namespace {
QStringList Entries(const QString& folder, const QString& begin, bool showFile) {
  QDir::Filters filters = QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  if (showFile)
    filters |= QDir::Files;
  QDir dir(folder);
  QStringList result;
  // The root already ends in "/", so the entry "usr" becomes "/usr" and not "//usr".
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  for (const QFileInfo& info : dir.entryInfoList(filters, QDir::Name | QDir::DirsFirst | QDir::IgnoreCase)) {
    if (!info.fileName().startsWith(begin, Qt::CaseInsensitive))
      continue;
    // A link is offered for what it leads to, as any folder the user can open.
    if (!showFile && !info.isDir())
      continue;
    result.append(prefix + info.fileName());
  }
  return result;
}
}  // namespace

QStringList AddressCompletion::Drives() {
  QStringList drives;
  for (const Volume& volume : MountTable::Drives())
    drives.append(volume.rootPath);
  return drives;
}

QStringList AddressCompletion::Candidates(const QString& text, bool showFile, const QStringList& drives) {
  if (!text.startsWith(QLatin1Char('/')))
    return text.size() < 3 ? drives : QStringList();
  const QFileInfo info(text);
  // "/usr" offers nothing, "/usr/" offers what is in it.
  if (info.isDir())
    return text.endsWith(QLatin1Char('/')) ? Entries(text, QString(), showFile) : QStringList();
  const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
  // For "/us" the slash is at 0 and left(0) would be empty, so the root is named outright.
  const QString folder = slash == 0 ? QStringLiteral("/") : text.left(slash);
  if (!QFileInfo(folder).isDir())
    return {};
  return Entries(folder, text.mid(slash + 1), showFile);
}
