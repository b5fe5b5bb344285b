#pragma once
// Shell links: Windows shortcut files (".lnk", the published binary
// shell-link format), internet shortcuts (".url") and freedesktop ".desktop"
// entries (Link and Application). New links are written as ".desktop".

#include <QByteArray>
#include <QString>
#include <optional>

struct ShellLinkInfo {
  enum Kind { WindowsShortcut, InternetShortcut, DesktopApplication, DesktopLink };
  Kind kind = WindowsShortcut;
  // The file-system target; empty for links without one (a control-panel
  // item, a virtual folder, a URL).
  QString target;
  // Windows shortcuts: the target spelled from the item-id list, with
  // virtual folders as "::{CLSID}" monikers.
  QString idListPath;
  QString url;
  QString name;  // description or the entry's Name
  QString arguments;
  QString workingDir;
  QString relativePath;
  QString iconLocation;
  int iconIndex = 0;
  int showCommand = 1;
  quint32 fileAttributes = 0;
  QString exec;  // .desktop Application entries
};

class ShellLink {
public:
  // ".lnk", ".desktop" or ".url" (case-insensitive).
  static bool IsLinkFile(const QString& path);
  static std::optional<ShellLinkInfo> Read(const QString& path);
  static std::optional<ShellLinkInfo> ParseWindowsShortcut(const QByteArray& data);
  // An Application entry when exec is set, else a Link entry to url or to
  // the target. Written atomically.
  static bool WriteDesktopEntry(const QString& path, const ShellLinkInfo& info);
};
