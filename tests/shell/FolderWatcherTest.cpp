/*
 * Checks that a watcher folds a burst of file changes into one signal, and holds back changes made
 * while it is suspended until it is resumed.
 */
#include "platform/shell/FolderWatcher.h"

#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(FolderWatcher, ABurstOfChangesIsReportedOnce) {
  ShellTestFiles files;
  FolderWatcher watcher;
  watcher.SetInterval(400);
  watcher.Watch(files.Path());
  QSignalSpy changed(&watcher, &FolderWatcher::FolderChanged);
  for (int i = 0; i < 20; ++i)
    files.Write(QString("f%1").arg(i), 1);
  ASSERT_TRUE(changed.wait(3000));
  // Waits longer than the 400 ms interval, so that a late second report would show up.
  EXPECT_FALSE(changed.wait(600));
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.first().first().toString(), files.Path());
}

TEST(FolderWatcher, ChangesWhileSuspendedArriveOnResume) {
  ShellTestFiles files;
  FolderWatcher watcher;
  watcher.SetInterval(50);
  watcher.Watch(files.Path());
  QSignalSpy changed(&watcher, &FolderWatcher::FolderChanged);
  watcher.Suspend();
  files.Write("made-by-us", 1);
  EXPECT_FALSE(changed.wait(300));
  watcher.Resume();
  // No wait comes before this, so Resume itself has to emit the signal.
  EXPECT_EQ(changed.size(), 1);
}
