// Inputs the fuzzers once broke the picture readers with: each must now load
// or fail cleanly.

#include "contents/TSPlug.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>

namespace {

TEST(FuzzRegressions, PictureInputsLoadOrFailCleanly) {
  TPlugIn host;  // with the installed plug-ins, which read the formats the built-in readers lack
  int inputs = 0;
  QDirIterator it(QStringLiteral(KIVO_SOURCE_DIR "/fuzz/regressions"), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains("/fuzz_emf/") || path.contains("/fuzz_picture") || path.contains("/fuzz_bmp") ||
        path.contains("/fuzz_wmf") || path.contains("/fuzz_icon") || path.contains("/fuzz_jpeg") ||
        path.contains("/fuzz_png")) {
      QImage image;
      const bool loaded = host.LoadFromFile(path, image);
      EXPECT_TRUE(!loaded || !image.isNull()) << path.toStdString();
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
