/*
 * Picks the stored form of a tree folder from its level and its ancestor at level 1. Virtual
 * folders are settled first, since the later steps need a path. Below cuts the part of the path
 * that the moniker already stands for.
 */
#include "mainwindow/FolderMoniker.h"

namespace {
QString Below(const QString& path, const QString& root) {
  if (path == root)
    return QString();
  const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
  // The slash is kept: "/h/a/b" below "/h/a" gives "/b". Matching with the slash keeps "/h/ab"
  // from counting as below "/h/a"; a path outside root comes back whole.
  return path.startsWith(prefix) ? path.mid(prefix.size() - 1) : path;
}
}  // namespace

QString TFolderMoniker::Of(const TFolderNode& node, const QString& desktopPath) {
  using Kind = ShellNamespace::Kind;
  // Below level 1 a virtual folder gives an empty string, even if it has a moniker.
  if (node.path.isEmpty())
    return node.level <= 1 ? node.moniker : QString();
  if (node.level == 0)
    return QString::fromLatin1(ShellMoniker::Desktop);
  if (node.ancestorKind == Kind::Home)
    return QString::fromLatin1(ShellMoniker::MyDocuments) + Below(node.path, node.ancestorPath);
  if (node.ancestorKind != Kind::MyComputer && node.ancestorKind != Kind::Network)
    return QString::fromLatin1(ShellMoniker::Desktop) + Below(node.path, desktopPath);
  return node.path;
}
