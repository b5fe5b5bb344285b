#pragma once
// File lists on the clipboard as the Linux desktops exchange them:
// text/uri-list plus x-special/gnome-copied-files ("copy" or "cut"), and
// the marker KDE programs set on a cut.
// Pure logic over QMimeData; the caller owns the clipboard.

#include <QMimeData>
#include <QStringList>

class ShellClipboard {
public:
  struct Files {
    QStringList paths;
    bool cut = false;
  };

  static QMimeData* MakeMimeData(const QStringList& paths, bool cut);
  static Files Read(const QMimeData* data);  // empty paths when it holds no files
  static bool HasFiles(const QMimeData* data);

  // On the application clipboard (UI thread).
  static void Put(const QStringList& paths, bool cut);
  static Files Get();
};
