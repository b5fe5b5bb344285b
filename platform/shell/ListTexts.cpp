/*
 * Formats sizes and dates as list text and holds the one shared set of column headers.
 */
#include "platform/shell/ListTexts.h"

#include <QDateTime>

const QStringList& ListColumnHeaders() {
  static const QStringList headers = {QStringLiteral("名前"), QStringLiteral("サイズ"),
                                      QStringLiteral("ファイルの種類"), QStringLiteral("更新日時")};
  return headers;
}

QString KiloBytesText(qint64 bytes) {
  // 1 byte gives "1 KB" and 1234567 bytes give "1,206 KB"; a size of -1 comes out as "0 KB".
  QString digits = QString::number((bytes + 1023) / 1024);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
    digits.insert(at, QLatin1Char(','));
  return digits + QStringLiteral(" KB");
}

QString ListDateText(qint64 secondsSinceEpoch) {
  return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("yyyy/MM/dd H:mm"));
}
