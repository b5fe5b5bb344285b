#pragma once
// File operations run as FileJobs: tests wait for them as a user waits for
// the progress window to go.

#include "platform/shell/FileJob.h"

#include <QTest>

inline bool WaitForFileJobs(int milliseconds = 5000) {
  return QTest::qWaitFor([] { return FileJob::Running().isEmpty(); }, milliseconds);
}
