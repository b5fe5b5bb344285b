// The kivo executable: picks the role from the command line and runs it.

#include "core/StartupRoles.h"
#include "mainwindow/UKivo.h"
#include "navigation/SearchSites.h"
#include "navigation/StartupLinks.h"
#include "navigation/UHotKeyDialog.h"
#include "platform/ProgramPaths.h"
#include "platform/QtTranslations.h"
#include "platform/SystemFonts.h"
#include "slideshow/ViewerStart.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
  // The browser engine shares its drawing contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kivo"));
  SystemFonts::InstallJapaneseSubstitutions();
  QtTranslations::InstallJapanese();
  // Outside a desktop session the theme is bare; file-type icons still show.
  QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("kivo"),
                       QIcon(ProgramPaths::DataDir() + QStringLiteral("/../icons/hicolor/scalable/apps/kivo.svg"))));

  StartupRunners runners;
  runners.createMainWindow = [](const QStringList& arguments, bool show) -> QWidget* {
    auto* window = new TFKivo(arguments);
    if (show)
      window->show();
    return window;
  };
  runners.roles[static_cast<int>(StartupRole::Viewer)] = RunViewer;
  runners.roles[int(StartupRole::Station)] = [](const QStringList&) { TFHotKeyDialog::RunStation(); };
  runners.roles[int(StartupRole::Startup)] = [](const QStringList&) { TStartupLinks::WriteStartupEntry(); };
  runners.roles[int(StartupRole::CreateControlPanelLinks)] = [](const QStringList&) {
    TStartupLinks::CreateControlPanelLinks();
  };
  runners.roles[int(StartupRole::CreateSearchList)] = [](const QStringList&) { TSearchSites::WriteBuiltIn(); };
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  return RunStartup(arguments, runners);
}
