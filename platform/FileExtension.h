#pragma once
// The one rule for a file's extension everywhere in the program: from the
// last dot of the file-name part, dot included ("a.tar.GZ" -> ".gz",
// ".bashrc" -> ".bashrc"), with the ASCII letters lower-cased and nothing
// else changed; empty when the name has no dot. Safe on any thread.

#include <QString>

QString LowerExtension(const QString& fileName);
