/*
 * Turns names relative to one temporary folder into full paths and creates files there, parents
 * included; the folder goes with the object.
 */
#pragma once
// A temporary folder with helpers to lay out the files a test needs.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "TestSupport.h"
#include <ostream>

class ShellTestFiles {
public:
  QString Path(const QString& relative = {}) const {
    return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
  }
  QString Write(const QString& relative, const QByteArray& content) const {
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
  }
  // Content for tests where only the length matters: 5 gives "xxxxx".
  QString Write(const QString& relative, int size) const { return Write(relative, QByteArray(size, 'x')); }
  QString MakeFolder(const QString& relative) const {
    QDir().mkpath(Path(relative));
    return Path(relative);
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    // An unreadable file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

private:
  QTemporaryDir dir_;
};
