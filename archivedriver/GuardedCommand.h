#pragma once
// Runs one command export of an archiver module in the helper process
// kivo-arcrun, so that a module faulting inside it cannot take the program
// down. The helper loads the module itself, relays every progress report
// over its pipes and waits for the answer before the module goes on.
//
// Wire format (little-endian), parent to helper on stdin: u32 length and the
// command line, then one answer byte per progress report. Helper to parent
// on stdout: 'P', u32 state, the TArcProgressInfo record; or, at the end,
// 'R', i32 result, u32 length and the module's output text.
//
// Threading: blocks the calling thread until the helper ends.

#include "modules/archivers/ArchiverApi.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct GuardedCommandRequest {
  QString helper;
  QString module;  // path of the module file
  QString prefix;  // export prefix, e.g. "Unlha"
  HWND window = nullptr;
  QByteArray cmdLine;
  uint32_t outputSize = 0;  // 0: no output buffer
  // Called for each report; its answer goes back to the module unchanged.
  std::function<int(unsigned state, TArcProgressInfo* info)> progress;
};

struct GuardedCommandOutcome {
  bool faulted = false;  // the helper died, could not start or broke the protocol
  int result = 0;
  QByteArray output;
};

GuardedCommandOutcome RunGuardedCommand(const GuardedCommandRequest& request);

constexpr int kProgressRecordSize = int(sizeof(TArcProgressInfo));
