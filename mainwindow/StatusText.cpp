/*
 * Turns byte counts and object counts into status texts, choosing unit and decimals by the range
 * the byte count falls in.
 */
#include "mainwindow/StatusText.h"

QString FormatSize(quint32 n) {
  const double kb = n / 1024.0;
  const double mb = n / 1048576.0;
  if (n < 1000)
    return QStringLiteral("%1バイト").arg(n);
  // 10188 still prints as 9.95KB; 10189 falls to the next form and prints as 10.0KB. At the lower
  // end 1000 already prints as 0.98KB.
  if (n <= 10188)
    return QString::asprintf("%.2fKB", kb);
  if (n <= 101887)
    return QString::asprintf("%.1fKB", kb);
  if (n <= 1018879)
    return QString::asprintf("%.0fKB", kb);
  if (n <= 9961471)
    return QString::asprintf("%.2fMB", mb);
  if (n <= 104333311)
    return QString::asprintf("%.1fMB", mb);
  return QString::asprintf("%.0fMB", mb);
}

QString TStatusText::ObjectsText(int itemCount, int selCount, quint32 selSize) {
  if (selCount <= 0)
    return QStringLiteral("%1 個のオブジェクト").arg(itemCount);
  QString text = QStringLiteral("%1 個のオブジェクトを選択").arg(selCount);
  if (selCount >= 2)
    text += QStringLiteral(" (") + FormatSize(selSize) + QLatin1Char(')');
  return text;
}

QString TStatusText::SizeText(qint64 size) {
  if (size < 0)
    return QString();
  return FormatSize(static_cast<quint32>(size)).trimmed();
}
