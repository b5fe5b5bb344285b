#pragma once
// The process-wide date and time texts. The long time format starts as
// "hh:mm:ss"; the archive listing sets it to "hh:mm" when it is created, and
// every date-time text formatted afterwards uses it.
// Threading: set from the UI thread before workers format with it.

#include <QDateTime>
#include <QString>

QString ShortDateFormat();  // "yyyy/MM/dd"
QString LongTimeFormat();
void SetLongTimeFormat(const QString& format);
// Date, a space and the time; the date alone when the time is midnight.
QString DateTimeToStr(const QDateTime& value);
