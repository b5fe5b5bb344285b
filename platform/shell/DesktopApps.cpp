/*
 * Finds desktop applications by scanning the .desktop files of the XDG application folders.
 * ForMimeType and InCategory differ only in the filter they pass to ShownApps, which lists the
 * folders, has Read parse each entry not seen before, and sorts what is left. Nothing from the
 * scan is cached, so each query reads the files again.
 */
#include "platform/shell/DesktopApps.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

bool DesktopApps::Read(const QString& desktopFile, DesktopApp* app, QStringList* mimeTypes) {
  QFile file(desktopFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return false;
  bool inEntry = false;
  QString name;
  QString localName;
  QString type;
  bool hidden = false;
  // Cleared up front because these are filled only when their key turns up; a reused app would
  // otherwise keep values of an earlier entry.
  app->exec.clear();
  app->categories.clear();
  mimeTypes->clear();
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Other groups, such as those of desktop actions, have Name and Exec keys of their own that
      // would overwrite the entry's.
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    // Splits at the first '=', so "Exec=env A=1 app" keeps "env A=1 app" as its value. Lines with
    // no '=' or with nothing before it are skipped.
    const int equals = line.indexOf(QLatin1Char('='));
    if (!inEntry || equals <= 0 || line.startsWith(QLatin1Char('#')))
      continue;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    if (key == QLatin1String("Name"))
      name = value;
    else if (key == QLatin1String("Name[ja]"))
      localName = value;
    else if (key == QLatin1String("Exec"))
      app->exec = value;
    else if (key == QLatin1String("Type"))
      type = value;
    else if ((key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden")) && value == QLatin1String("true"))
      hidden = true;
    else if (key == QLatin1String("Categories"))
      app->categories = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    else if (key == QLatin1String("MimeType"))
      *mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  }
  app->name = localName.isEmpty() ? name : localName;
  app->desktopFile = desktopFile;
  // The output arguments are filled even when this is false, so callers must go by the result.
  return type == QLatin1String("Application") && !hidden && !app->exec.isEmpty() && !app->name.isEmpty();
}

namespace {

// The shown applications of the XDG application folders that keep accepts,
// sorted by name. Earlier folders win: the user's own entries hide the
// system's of the same id.
template <typename Keep>
QList<DesktopApp> ShownApps(Keep keep) {
  QList<DesktopApp> apps;
  QSet<QString> seenIds;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QString& fileName : files) {
      if (seenIds.contains(fileName))
        continue;
      // Noted before the entry is read, so a user's entry marked Hidden also keeps the system
      // entry of the same file name out of the list.
      seenIds.insert(fileName);
      DesktopApp app;
      QStringList types;
      if (DesktopApps::Read(folder + QLatin1Char('/') + fileName, &app, &types) && keep(app, types))
        apps.append(app);
    }
  }
  std::sort(apps.begin(), apps.end(),
            [](const DesktopApp& a, const DesktopApp& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
  return apps;
}

}  // namespace

QList<DesktopApp> DesktopApps::ForMimeType(const QString& mimeType) {
  static const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForName(mimeType);
  // Starts with the type itself, so a type unknown to the MIME database can still match entries
  // that name it exactly.
  QSet<QString> wanted{mimeType};
  if (type.isValid())
    for (const QString& ancestor : type.allAncestors())
      wanted.insert(ancestor);
  // An editor that declares just text/plain is thus found for text/html, which descends from it.
  // Capturing wanted by reference is fine because ShownApps calls the filter before it returns.
  return ShownApps([&wanted](const DesktopApp&, const QStringList& types) {
    return std::any_of(types.begin(), types.end(),
                       [&wanted](const QString& declared) { return wanted.contains(declared); });
  });
}

QList<DesktopApp> DesktopApps::InCategory(const QString& category) {
  return ShownApps(
      [&category](const DesktopApp& app, const QStringList&) { return app.categories.contains(category); });
}
