#pragma once
// The picture readers draw with QPainter (fonts, SVG), which needs a
// QGuiApplication; fuzz targets run without a display, so it is made on the
// offscreen platform, once, from LLVMFuzzerInitialize. It gets its own
// argument list: Qt removes the options it knows, and the fuzzer's own
// list must stay as it is. Qt's warnings about damaged input are dropped:
// at thousands of inputs a second they would bury the fuzzer's report.

#include <QGuiApplication>
#include <QtGlobal>

#include <cstdlib>

inline void StartOffscreenApp(const char* program) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program), nullptr};
  static QGuiApplication app(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
