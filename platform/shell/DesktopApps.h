#pragma once
// The applications of the desktop (freedesktop .desktop entries) that
// declare a MIME type, for "open with". Pure logic; any thread.

#include <QList>
#include <QString>

struct DesktopApp {
  QString name;         // Name[ja] when present, else Name
  QString exec;         // the Exec value, field codes unexpanded
  QString desktopFile;  // full path of the entry
  QStringList categories;
};

class DesktopApps {
public:
  // Entries in the XDG application folders whose MimeType lists mimeType
  // or one of its ancestors, hidden ones left out, sorted by name.
  static QList<DesktopApp> ForMimeType(const QString& mimeType);
  // The shown applications whose Categories list category, sorted by name.
  static QList<DesktopApp> InCategory(const QString& category);
  // Reads one entry; false when it is not a shown application.
  static bool Read(const QString& desktopFile, DesktopApp* app, QStringList* mimeTypes);
};
