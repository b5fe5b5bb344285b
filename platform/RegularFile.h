#pragma once
// Reads a file the user merely focuses: only a regular file is opened
// (O_NONBLOCK, then fstat, so a FIFO or a device never blocks the reader),
// and only up to a size bound. No more than the size fstat gives is read,
// so /proc files that claim 0 bytes but never end read as empty. Safe on
// any thread.

#include <QByteArray>
#include <QString>

struct RegularFileRead {
  enum Result { Read, NotRegular, TooLarge, Failed };
  Result result = Failed;
  QByteArray data;
};

// The whole file when it is a regular file of at most maxBytes.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes);
// The first maxBytes bytes of a regular file (all of a shorter one).
RegularFileRead ReadRegularFilePrefix(const QString& path, qint64 maxBytes);
