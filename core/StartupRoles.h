#pragma once
// The entry point's choice of role: argument 1 compared exactly, with the
// argument count each switch needs, and the main start that hands a request
// over to a resident hidden main window.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

enum class StartupRole {
  Main,
  Station,
  Startup,
  CreateControlPanelLinks,
  CreateHtmlTemplate,
  CreateSearchList,
  Viewer,
  Catalog
};

struct StartupSwitch {
  int argumentCount;  // arguments after the program name
  const char* name;
  StartupRole role;
};

// The switch table, in the order it is searched.
const StartupSwitch* StartupSwitches(int* count);

// arguments excludes the program name.
StartupRole ChooseRole(const QStringList& arguments);

// What the roles run. A role without a runner falls through to the main
// start. Each runner returns when its role is done.
struct StartupRunners {
  std::function<void(const QStringList& arguments)> roles[8];
  // Creates the main window (shown when show is true) and returns it; the
  // main start runs the event loop until it closes.
  std::function<QWidget*(const QStringList& arguments, bool show)> createMainWindow;
};

// The application's show-main-window flag: false when the process started
// hidden (with "/SILENT", or left behind by a hand-over).
bool ShowMainWindowFlag();
void SetShowMainWindowFlag(bool show);

// Runs the chosen role; returns the process exit code (always 0).
int RunStartup(const QStringList& arguments, const StartupRunners& runners);
// The main start alone.
int RunMainStart(const QStringList& arguments, const StartupRunners& runners);
