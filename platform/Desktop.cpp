/*
 * Sets the wallpaper by running the command-line tool that belongs to the current desktop.
 * SetWallpaper chooses from XDG_CURRENT_DESKTOP, and the first match decides: if its tool fails,
 * the result is false and no other is tried. Success means that the tool was found and exited with
 * code 0.
 */
#include "Desktop.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr int ToolTimeoutMs = 5000;

// Blocks the caller until the tool ends. A tool that hangs is killed after 5 seconds and given up
// to 5 more to go away.
bool Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  const QString tool = QStandardPaths::findExecutable(program);
  if (tool.isEmpty())
    return false;
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForFinished(ToolTimeoutMs)) {
    process.kill();
    process.waitForFinished(ToolTimeoutMs);
    return false;
  }
  if (output)
    *output = process.readAllStandardOutput();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool ViaGSettings(const QString& schema, const QString& key, const QString& value) {
  return Run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
}

bool ViaXfconf(const QString& path) {
  QByteArray list;
  if (!Run(QStringLiteral("xfconf-query"),
           {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")}, &list))
    return false;
  bool any = false;
  for (const QByteArray& line : list.split('\n')) {
    // The listing holds many properties; those ending in "/last-image" name a picture, and each of
    // them is set.
    if (!line.endsWith("/last-image"))
      continue;
    // Run stands left of the "||" so that it is still called once any is true; the other way
    // round, the first success would skip the remaining properties.
    any = Run(QStringLiteral("xfconf-query"),
              {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), QString::fromUtf8(line),
               QStringLiteral("-s"), path}) ||
          any;
  }
  return any;
}

}  // namespace

bool Desktop::SetWallpaper(const QString& imagePath) {
  const QString path = QFileInfo(imagePath).absoluteFilePath();
  const QString uri = QUrl::fromLocalFile(path).toString();
  // The variable may hold several names, so it is searched rather than compared: "ubuntu:GNOME"
  // becomes "UBUNTU:GNOME" and matches GNOME.
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();

  if (desktop.contains(QLatin1String("KDE")))
    return Run(QStringLiteral("plasma-apply-wallpaperimage"), {path});
  if (desktop.contains(QLatin1String("XFCE")))
    return ViaXfconf(path);
  if (desktop.contains(QLatin1String("CINNAMON")))
    return ViaGSettings(QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("picture-uri"), uri);
  if (desktop.contains(QLatin1String("MATE")))
    return ViaGSettings(QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), path);
  if (desktop.contains(QLatin1String("GNOME")) || desktop.contains(QLatin1String("UNITY")) ||
      desktop.contains(QLatin1String("BUDGIE"))) {
    const bool light = ViaGSettings(QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri"), uri);
    // GNOME 42 and later keep a second picture for the dark style; older ones lack the key.
    ViaGSettings(QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri-dark"), uri);
    // The dark key's result is ignored, so a desktop without it can still report success.
    return light;
  }
  // For an unrecognised desktop, feh is tried when an X display is set.
  if (qEnvironmentVariableIsSet("DISPLAY"))
    return Run(QStringLiteral("feh"), {QStringLiteral("--bg-fill"), path});
  return false;
}
