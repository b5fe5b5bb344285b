/*
 * Gives the tests throwaway archives and plain file access, reads a control's listing as names,
 * and points the shared ArchiveApi instance at the build's own modules and helper.
 */
#include "DriverTestFiles.h"

#include "archivedriver/ArchiveCtrls.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ScratchArchive::ScratchArchive(const QString& fixture, const QString& newName) {
  const QString source = TestSupport::Fixture(QStringLiteral("archives/") + fixture);
  path_ = dir_.filePath(newName.isEmpty() ? fixture : newName);
  QFile::copy(source, path_);
  // QFile::copy carries the source's permissions over, so a copy of a read-only fixture would
  // refuse the changes a test makes to it.
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

void WriteText(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly))
    file.write(content);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  // A file that can't be opened gives the same empty result as an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList EntryNames(const TArchiveControl& control) {
  QStringList names;
  for (int i = 0; i < control.Count(); ++i)
    names << control.Items(i)->FileName();
  return names;
}

void UseBuiltModules() {
  ArchiveApi::Instance().SetModuleDir(TestSupport::BuildPath(QStringLiteral("lib/kivo/archivers")));
  ArchiveApi::Instance().SetHelperPath(TestSupport::BuildPath(QStringLiteral("lib/kivo/kivo-arcrun")));
}
