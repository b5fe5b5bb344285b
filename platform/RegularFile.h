#pragma once
// Reads a file the user merely focuses: only a regular file is opened
// (O_NONBLOCK, then fstat, so a FIFO or a device never blocks the reader),
// and only up to a size bound. Safe on any thread.

#include <QByteArray>
#include <QString>

struct RegularFileRead {
  enum Result { Read, NotRegular, TooLarge, Failed };
  Result result = Failed;
  QByteArray data;
};

// The whole file when it is a regular file of at most maxBytes.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes);
