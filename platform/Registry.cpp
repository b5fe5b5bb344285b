/*
 * Answers registry-style lookups from an INI file; a lookup works out the path again and builds
 * its own ProfileFile, so nothing is held here between calls.
 */
#include "Registry.h"

#include "ProfileFile.h"

#include <QDir>

QString Registry::FilePath() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An unset variable and an empty one both fall back to ~/.config.
  if (config.isEmpty())
    config = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(config + QStringLiteral("/kivo/registry.ini"));
}

QString Registry::ReadString(const QString& keyPath, const QString& valueName, const QString& def) {
  return ProfileFile(FilePath()).ReadString(keyPath, valueName, def);
}

int Registry::ReadInteger(const QString& keyPath, const QString& valueName, int def) {
  return ProfileFile(FilePath()).ReadInteger(keyPath, valueName, def);
}

bool Registry::KeyExists(const QString& keyPath) { return ProfileFile(FilePath()).SectionExists(keyPath); }
