/*
 * Answers questions about tools, new item names and the grep program from the arguments alone. The
 * three functions are independent and share no state. GrepCommand splits the template before
 * filling it in, so a space in a path cannot break an argument apart.
 */
#include "mainwindow/CommandRules.h"

#include <QFileInfo>
#include <QProcess>

bool TCommandRules::KeepsFolders(ToolTag tag) {
  switch (tag) {
    case ToolTag::Compress:
    case ToolTag::CopyName:
    case ToolTag::CopyPath:
    case ToolTag::CaseChange:
    case ToolTag::AttrChange:
    case ToolTag::DateChange: return true;
    default: return false;
  }
}

QString TCommandRules::NewItemName(int kind, const QStringList& names) {
  const QString base = kind == 0 ? QStringLiteral("新しいフォルダ") : QStringLiteral("新しいファイル");
  // With the base name and "(2)" both taken, n reaches 3 and "(3)" is returned.
  for (int n = 1;; ++n) {
    const QString candidate = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
    if (!names.contains(candidate))
      return candidate;
  }
}

QStringList TCommandRules::GrepCommand(const QString& templ, const QString& folder, const QStringList& paths) {
  QStringList names;
  QStringList quoted;
  for (const QString& path : paths) {
    names.append(QFileInfo(path).fileName());
    quoted.append(QLatin1Char('"') + path + QLatin1Char('"'));
  }
  const QString joinedNames = names.join(QLatin1Char(';'));
  QStringList command;
  for (const QString& argument : QProcess::splitCommand(templ.trimmed())) {
    if (argument == QStringLiteral("%3")) {
      // Paths go in unquoted here, each being an argument of its own; quotes are added only where
      // several share one argument.
      command.append(paths);
      continue;
    }
    const bool placeholder = argument.contains(QStringLiteral("%1")) || argument.contains(QStringLiteral("%2")) ||
                             argument.contains(QStringLiteral("%3"));
    // One pass, so a folder or file name holding "%2" is never substituted again.
    QString value;
    for (qsizetype i = 0; i < argument.size(); ++i) {
      // At the last character next is null, so a trailing "%" is copied as it stands.
      const QChar next = i + 1 < argument.size() ? argument[i + 1] : QChar();
      if (argument[i] == QLatin1Char('%') && next >= QLatin1Char('1') && next <= QLatin1Char('3')) {
        value += next == QLatin1Char('1')   ? folder
                 : next == QLatin1Char('2') ? joinedNames
                                            : quoted.join(QLatin1Char(' '));
        // Skips the digit, which belongs to the placeholder just replaced.
        ++i;
      } else {
        value += argument[i];
      }
    }
    // With an empty folder "%1" is dropped, but "/d:%1" stays as "/d:".
    if (placeholder && value.isEmpty())
      continue;
    command.append(value);
  }
  if (!command.isEmpty() && command.first().isEmpty())
    command.clear();
  return command;
}
