/*
 * A table of names fixes what counts as an extension: the text from the last dot of the file name
 * on, in lower case and including the dot.
 */
#include "platform/FileExtension.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(FileExtension, OneRuleForEveryName) {
  const struct {
    const char* name;
    const char* extension;
  } cases[] = {
      {"photo.JPG", ".jpg"},
      {"/a/b/archive.tar.GZ", ".gz"},
      {"README", ""},
      {"/dir.with.dots/plain", ""},
      {".bashrc", ".bashrc"},
      {"trailing.", "."},
      {"/x/Shortcut.Desktop", ".desktop"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LowerExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension)) << c.name;
  // Only ASCII letters change: nothing is folded inside other characters.
  EXPECT_EQ(LowerExtension(QStringLiteral("写真.ＪＰＧ")), QStringLiteral(".ＪＰＧ"));
  EXPECT_EQ(LowerExtension(QStringLiteral("a.ÄB")), QStringLiteral(".Äb"));
}
