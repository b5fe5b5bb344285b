/*
 * Finds installed Japanese families and registers them with Qt as substitutes for the Windows
 * gothic names, in both spellings. The GUI application object must exist first, because the font
 * database is queried.
 */
#include "SystemFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

void SystemFonts::InstallJapaneseSubstitutions() {
  const QStringList families = QFontDatabase::families();
  // The order of candidates is the order of preference; an empty result means none is installed,
  // and the names then stay unmapped.
  auto firstInstalled = [&](const QStringList& candidates) {
    for (const QString& name : candidates)
      if (families.contains(name, Qt::CaseInsensitive))
        return name;
    return QString();
  };
  const QString mono = firstInstalled(
      {QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
  const QString proportional = firstInstalled(
      {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
  if (!mono.isEmpty()) {
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), mono);
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), mono);
  }
  if (!proportional.isEmpty()) {
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), proportional);
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), proportional);
  }
}
