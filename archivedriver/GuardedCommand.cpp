/*
 * Drives one helper process from start to exit. It sends the command line with its length, then
 * loops over records marked by one byte: each progress record is answered before the next is read,
 * and a result record ends the loop. The outcome starts as faulted; only a complete result clears
 * that, and an abnormal or non-zero exit sets it again.
 */
#include "archivedriver/GuardedCommand.h"

#include <QProcess>
#include <QtEndian>

#include <cstring>

namespace {

// Reads exactly n bytes; false when the helper ended first.
bool ReadExactly(QProcess& process, char* data, qint64 n) {
  qint64 done = 0;
  while (done < n) {
    // Buffered bytes are used before waiting, since the wait is for new data. The last test keeps
    // bytes that were left when the wait failed.
    if (process.bytesAvailable() == 0 && !process.waitForReadyRead(-1) && process.bytesAvailable() == 0)
      return false;
    const qint64 got = process.read(data + done, n - done);
    if (got < 0)
      return false;
    done += got;
  }
  return true;
}

bool ReadU32(QProcess& process, quint32& value) {
  char bytes[4];
  if (!ReadExactly(process, bytes, 4))
    return false;
  value = qFromLittleEndian<quint32>(bytes);
  return true;
}

}  // namespace

GuardedCommandOutcome RunGuardedCommand(const GuardedCommandRequest& request) {
  GuardedCommandOutcome outcome;
  outcome.faulted = true;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(request.helper,
                {request.module, request.prefix, QString::number(reinterpret_cast<quintptr>(request.window)),
                 QString::number(request.outputSize), request.progress ? QStringLiteral("1") : QStringLiteral("0")});
  if (!process.waitForStarted(-1))
    return outcome;
  char length[4];
  qToLittleEndian<quint32>(quint32(request.cmdLine.size()), length);
  process.write(length, 4);
  process.write(request.cmdLine);

  for (;;) {
    char kind = 0;
    if (!ReadExactly(process, &kind, 1))
      break;
    if (kind == 'P') {
      quint32 state = 0;
      TArcProgressInfo info;
      if (!ReadU32(process, state) || !ReadExactly(process, reinterpret_cast<char*>(&info), kProgressRecordSize))
        break;
      // Without a callback the answer is 0, but a byte is still sent because the helper waits for
      // one.
      const char answer = request.progress && request.progress(state, &info) ? 1 : 0;
      process.write(&answer, 1);
      process.waitForBytesWritten(-1);
    } else if (kind == 'R') {
      quint32 result = 0, size = 0;
      // The length is limited to 64 MiB before the resize, so a corrupt record cannot demand a
      // huge buffer.
      if (!ReadU32(process, result) || !ReadU32(process, size) || size > (1u << 26))
        break;
      outcome.output.resize(size);
      if (!ReadExactly(process, outcome.output.data(), size))
        break;
      outcome.result = int(result);
      outcome.faulted = false;
      break;
    } else {
      break;
    }
  }
  // Ends the helper's input first, so a helper still reading sees the end instead of blocking
  // while this side waits without limit.
  process.closeWriteChannel();
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    outcome.faulted = true;
  if (outcome.faulted)
    outcome.output.clear();
  return outcome;
}
