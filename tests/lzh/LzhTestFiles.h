#pragma once
// Shared helpers of the LZH tests: files with chosen contents and times,
// and the reference tools that read our archives.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LzhTestFiles {

// The reference reader (Debian's lhasa), called by its full path because
// another package provides a program of the same short name.
inline const QString kLhasa = QStringLiteral("/usr/bin/lhasa");

void Write(const QString& path, const QByteArray& data, qint64 modifiedTime = 0);
QByteArray Read(const QString& path);
// Sets modification and access time of a file or folder (link not followed).
void SetTime(const QString& path, qint64 modifiedTime);
// Deterministic bytes that no matcher can shrink.
QByteArray Random(int size, unsigned seed);
// Text with repeats both near and far apart.
QByteArray Text(int size);
// Runs a program, returns its exit code (-1 when it could not run) and output.
int Run(const QString& program, const QStringList& args, const QString& folder, QByteArray* output = nullptr);

}  // namespace LzhTestFiles
