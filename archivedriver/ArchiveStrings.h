#pragma once
// The names an archive operation is given, with the base folder they are
// relative to, and their form on a command line: inline in double quotes,
// or, past 240 names, a response file named by "@" ("!" for ARJ).
// Threading: any one thread at a time.

#include <QString>
#include <QStringList>

class TArchiveOptions;

class TArchiveStrings {
public:
  static constexpr int InlineLimit = 240;

  // Raises KvError "パラメータが不正です。" without an option object.
  explicit TArchiveStrings(const TArchiveOptions* options);

  const TArchiveOptions* Options() const { return FOptions; }
  QString ResponseFile;  // full path of the response file
  // With a trailing '/'; empty when the folder does not exist.
  QString BaseFolder() const { return FBaseFolder; }
  void SetBaseFolder(const QString& folder);

  QStringList Entries;
  bool Quoting = false;
  int Count() const { return int(Entries.size()); }
  // The entry, in double quotes (inner quotes doubled) while Quoting is set.
  QString Strings(int index) const;

  // Copies the entries, the response-file name and the base folder.
  void Assign(const TArchiveStrings& source);

  // The names part of a command line. Past the inline limit it names the
  // response file, and responseFile gets what the file must hold: the
  // caller writes it before the command runs (an operation on a worker
  // writes it there).
  QByteArray NameListArgument(bool arj, QByteArray& responseFile) const;

  static QByteArray Quote(const QByteArray& text);

private:
  const TArchiveOptions* FOptions;
  QString FBaseFolder;
};
