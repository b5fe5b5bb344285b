/*
 * Describes each shortcut in a ShellLinkInfo and hands it to ShellLink::WriteDesktopEntry, with
 * the paths built from the program's own folder.
 */
#include "navigation/StartupLinks.h"

#include "core/Useful_R.h"
#include "platform/ProgramPaths.h"
#include "platform/ShellLink.h"
#include "platform/shell/DesktopApps.h"

#include <QFileInfo>

QString TStartupLinks::StartupEntryPath() { return GetExeDir() + QStringLiteral("すたあぷ Kivo.desktop"); }

QString TStartupLinks::ControlPanelFolder() {
  return IncludeBackslash(GetExeDir() + QStringLiteral("Lancher")) + QStringLiteral("コントロール パネル/");
}

QString TStartupLinks::ExecArgument(const QString& argument) {
  // One of these characters, or an empty argument, forces quotes; inside them four characters also
  // get a backslash. So /opt/my $app becomes "/opt/my \$app", an empty argument becomes "", and
  // /opt/app stays as it is.
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = argument.isEmpty();
  for (const QChar c : argument)
    quote = quote || reserved.contains(c);
  if (!quote)
    return argument;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

bool TStartupLinks::WriteStartupEntry() {
  const QString program = ProgramPaths::ExecutablePath();
  ShellLinkInfo info;
  info.name = QStringLiteral("Kivo");
  info.exec = ExecArgument(program) + QStringLiteral(" /STATION");
  info.workingDir = QFileInfo(program).absolutePath();
  return ShellLink::WriteDesktopEntry(StartupEntryPath(), info);
}

int TStartupLinks::CreateControlPanelLinks() {
  const QString folder = ControlPanelFolder();
  // Named without its slash, a symbolic link there is removed itself, never
  // the folder it points to emptied.
  DeleteTree(folder.chopped(1), false);
  if (!ForceDirs(folder))
    return 0;
  int written = 0;
  for (const DesktopApp& app : DesktopApps::InCategory(QStringLiteral("Settings"))) {
    ShellLinkInfo info;
    info.name = app.name;
    info.exec = app.exec;
    QString fileName = app.name;
    // A slash would be read as a folder separator: "Audio/Video" is written to
    // "Audio_Video.desktop", while the name inside the entry keeps its slash.
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    // The bool result adds 1 or 0, so an entry that fails is left out of the count and the loop
    // goes on.
    written += ShellLink::WriteDesktopEntry(folder + fileName + QStringLiteral(".desktop"), info);
  }
  return written;
}
