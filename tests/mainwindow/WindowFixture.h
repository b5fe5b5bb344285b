#pragma once
// What the window tests share: a private program home and work folder, the
// given prompt responder, and launches recorded instead of run.

#include "mainwindow/UKivo.h"

#include "platform/Launch.h"
#include "platform/Prompt.h"
#include "platform/shell/ShellListView.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

template <class Responder>
class WindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Prompt::SetResponder(&responder);
    Launch::SetInterceptor([this](const LaunchRequest& request) {
      launches.append(request);
      return true;
    });
    root = QDir(work.path()).canonicalPath();
  }
  void TearDown() override {
    Launch::SetInterceptor(nullptr);
    Prompt::SetResponder(nullptr);
  }

  QString Folder(const QString& name) {
    const QString path = root + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
  }
  // The list has been filled for folder.
  bool Shows(TFKivo* window, const QString& folder) {
    return QTest::qWaitFor([&] { return window->CurrentFolder() == folder && !window->ShellListView1->IsLoading(); });
  }

  TestSupport::TempHome home;
  QTemporaryDir work;
  QString root;
  Responder responder;
  QList<LaunchRequest> launches;
};
