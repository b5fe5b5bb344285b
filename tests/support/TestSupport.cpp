#include "TestSupport.h"

#include <QDir>

namespace TestSupport {

QString Fixture(const QString& relative) {
  return QDir::cleanPath(QStringLiteral(KIVO_FIXTURES_DIR) + QLatin1Char('/') + relative);
}

QString BuildPath(const QString& relative) {
  return QDir::cleanPath(QStringLiteral(KIVO_BINARY_DIR) + QLatin1Char('/') + relative);
}

TempHome::TempHome() : previous_(qgetenv("KIVO_HOME")) {
  qputenv("KIVO_HOME", dir_.path().toUtf8());
}

TempHome::~TempHome() {
  qputenv("KIVO_HOME", previous_);
}

}  // namespace TestSupport
