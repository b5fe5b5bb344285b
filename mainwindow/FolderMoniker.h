#pragma once
// The string by which a tree folder is stored ("LastFolder") or handed to a
// new window: a folder below Home as the My Documents moniker plus the rest
// of its path, a folder on the desktop as "::{}" plus its path below the
// desktop, a folder reached through My Computer or Network as its path, a
// virtual folder as its moniker. Pure logic; any thread.

#include "platform/shell/ShellNamespace.h"

#include <QString>

struct TFolderNode {
  QString path;     // file-system path, "" for virtual folders
  QString moniker;  // "::{...}" of a virtual folder
  int level = 0;    // the desktop is 0
  // The node's ancestor at level 1 (the node itself at level 1).
  ShellNamespace::Kind ancestorKind = ShellNamespace::Kind::FileSystem;
  QString ancestorPath;
};

class TFolderMoniker {
public:
  static QString Of(const TFolderNode& node, const QString& desktopPath);
};
