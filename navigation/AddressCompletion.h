#pragma once
// What the address box offers for a typed text: the mounted volumes for a
// short text that is no path yet, the sub-folders (and files, if wanted) of
// a folder typed with its trailing "/", or the entries of the typed folder
// whose names begin with the last component. Pure logic; any thread.

#include <QStringList>

class AddressCompletion {
public:
  // "/" and the other mount points, as the stand-in for drive letters.
  static QStringList Drives();
  // drives is what a short text is offered (normally Drives()).
  static QStringList Candidates(const QString& text, bool showFile, const QStringList& drives);
};
