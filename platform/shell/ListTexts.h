#pragma once
// The texts of the file list's size and date columns, shared by every list
// that shows files the same way. Any thread.

#include <QString>
#include <QStringList>

// "名前", "サイズ", "ファイルの種類", "更新日時".
const QStringList& ListColumnHeaders();
// "1,234 KB", rounded up as the size column has always shown it.
QString KiloBytesText(qint64 bytes);
// "2026/12/20 9:05" in local time.
QString ListDateText(qint64 secondsSinceEpoch);
