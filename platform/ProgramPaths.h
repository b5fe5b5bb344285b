#pragma once
// Where the program keeps its files. The program home holds the settings
// file and the small data files; the library folder holds the separately
// loaded modules. The build tree is laid out like an installation, so the
// same relative paths work in both.

#include <QString>

class ProgramPaths {
public:
  // $KIVO_HOME when set; else the executable's folder when it is writable
  // (a portable install); else $XDG_DATA_HOME/kivo/. Always ends in "/".
  static QString Home();
  // <executable folder>/../lib/kivo, no trailing "/".
  static QString LibDir();
  // LibDir() + "/" + kind, e.g. "archivers" or "spi".
  static QString ModuleDir(const QString& kind);
  // <executable folder>/../share/kivo, no trailing "/".
  static QString DataDir();
  // The running executable's full path.
  static QString ExecutablePath();
};
