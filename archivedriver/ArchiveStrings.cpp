/*
 * Holds the names of an operation and encodes them into the names part of a command line.
 * NameListArgument decides by count: up to 240 names go inline, while more fill responseFile and
 * leave one argument that names the file. Nothing here touches the disk for that, so the content
 * has to be written by the caller.
 */
#include "archivedriver/ArchiveStrings.h"

#include "platform/FileName.h"
#include "platform/KvError.h"

#include <QFile>
#include <QFileInfo>

TArchiveStrings::TArchiveStrings(const TArchiveOptions* options) : FOptions(options) {
  if (!options)
    throw KvError(QStringLiteral("パラメータが不正です。"));
}

void TArchiveStrings::SetBaseFolder(const QString& folder) {
  // A folder that cannot be used also discards the previous base, so no stale path remains.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    FBaseFolder.clear();
    return;
  }
  FBaseFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString TArchiveStrings::Strings(int index) const {
  const QString& entry = Entries.at(index);
  if (!Quoting)
    return entry;
  QString inner = entry;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

void TArchiveStrings::Assign(const TArchiveStrings& source) {
  Entries = source.Entries;
  ResponseFile = source.ResponseFile;
  FBaseFolder = source.FBaseFolder;
}

// Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
QByteArray TArchiveStrings::Quote(const QByteArray& text) {
  QByteArray inner = text;
  inner.replace('"', "\"\"");
  return '"' + inner + '"';
}

QByteArray TArchiveStrings::NameListArgument(bool arj, QByteArray& responseFile) const {
  responseFile.clear();
  QByteArray argument;
  if (Entries.size() <= InlineLimit) {
    for (const QString& entry : Entries)
      argument += Quote(::FileName::Encode(entry)) + ' ';
    return argument;
  }
  for (const QString& entry : Entries)
    responseFile += Quote(::FileName::Encode(entry)) + "\r\n";
  return Quote((arj ? QByteArray("!") : QByteArray("@")) + ::FileName::Encode(ResponseFile)) + ' ';
}
