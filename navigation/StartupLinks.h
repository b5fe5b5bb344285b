#pragma once
// The switches that write shortcut files and end: "/STARTUP" writes a
// desktop entry beside the program that starts the station (copied to the
// autostart folder, it starts the station at log-in); "/CR_CPLINK" fills
// "Lancher/コントロール パネル/" with entries for the desktop's settings
// applications, emptying the folder first. Failures end silently.

#include <QString>
#include <QStringList>

class TStartupLinks {
public:
  static QString StartupEntryPath();
  static QString ControlPanelFolder();
  static bool WriteStartupEntry();
  // Returns the number of entries written.
  static int CreateControlPanelLinks();
  // One argument of an Exec line, quoted as the Desktop Entry rules ask.
  static QString ExecArgument(const QString& argument);
};
