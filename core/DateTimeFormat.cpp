/*
 * Formats date-times with a process-wide time format, which a mutex guards and readers receive as
 * a copy.
 */
#include "core/DateTimeFormat.h"

#include <QMutex>

namespace {
QMutex gLock;
QString gLongTime = QStringLiteral("hh:mm:ss");
}  // namespace

QString ShortDateFormat() { return QStringLiteral("yyyy/MM/dd"); }

QString LongTimeFormat() {
  QMutexLocker lock(&gLock);
  return gLongTime;
}

void SetLongTimeFormat(const QString& format) {
  QMutexLocker lock(&gLock);
  gLongTime = format;
}

QString DateTimeToStr(const QDateTime& value) {
  if (!value.isValid())
    return QString();
  const QString date = value.date().toString(ShortDateFormat());
  // Only exact midnight drops the time; 30 seconds later, "hh:mm" still gives "00:00".
  if (value.time() == QTime(0, 0))
    return date;
  return date + QLatin1Char(' ') + value.time().toString(LongTimeFormat());
}
