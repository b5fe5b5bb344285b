#pragma once
// Decisions of the command table that need no window: which tools take
// folders, the name of a new folder or file, and the grep command line.
// Pure logic; any thread.

#include "mainwindow/CommandTags.h"

#include <QStringList>

class TCommandRules {
public:
  // Whether CollectSelection keeps folders for the tool command with tag.
  static bool KeepsFolders(ToolTag tag);
  // "新しいフォルダ" (kind 0) or "新しいファイル" (kind 1), then " (2)", " (3)" ...:
  // the first not among names (exact comparison).
  static QString NewItemName(int kind, const QStringList& names);

  // The grep program and its arguments. The template is split into
  // arguments first (quotes group), then "%1" becomes folder, "%2" the
  // names joined by ";", "%3" the paths (an argument of "%3" alone becomes
  // one argument per path). Arguments left empty by a placeholder are
  // dropped. Empty when the template names no program.
  static QStringList GrepCommand(const QString& templ, const QString& folder, const QStringList& paths);
};
