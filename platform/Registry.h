#pragma once
// Read-only stand-in for the registry values the program reads: an INI file
// $XDG_CONFIG_HOME/kivo/registry.ini with one section per key path.
// Nothing writes it but the user.

#include <QString>

class Registry {
public:
  static QString FilePath();
  static QString ReadString(const QString& keyPath, const QString& valueName, const QString& def);
  static int ReadInteger(const QString& keyPath, const QString& valueName, int def);
  static bool KeyExists(const QString& keyPath);
};
