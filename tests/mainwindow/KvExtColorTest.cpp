/*
 * Checks how file names are matched to colours from the ini file and how item attributes override
 * them. Colours are numbers with red in the lowest byte, so FF0000 is blue.
 */
#include "mainwindow/KvExtColor.h"
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

// The first group naming an extension wins, so .txt keeps 00AA00, and case is ignored. The key zz
// is no hexadecimal number, so its group is dropped. An extension after a space does not match,
// and .tar.gz does not cover a.gz. Names without a group give 0x80000008.
TEST(KvExtColor, GroupsAttributesAndTheDrawnBlue) {
  QTemporaryDir dir;
  ProfileFile ini(dir.filePath(QStringLiteral("kivo.ini")));
  ini.WriteString(QStringLiteral("ListColors.Exts"), QStringLiteral("00AA00"), QStringLiteral(".TXT;.log"));
  ini.WriteString(QStringLiteral("ListColors.Exts"), QStringLiteral("FF0000"), QStringLiteral(".txt;.png"));
  ini.WriteString(QStringLiteral("ListColors.Exts"), QStringLiteral("zz"), QStringLiteral(".bad"));
  ini.WriteString(QStringLiteral("ListColors.Exts"), QStringLiteral("123456"), QStringLiteral(".doc; .rtf;.tar.gz"));
  ini.WriteString(QStringLiteral("ListColors.Default"), QStringLiteral("Hidden"), QStringLiteral("nothex"));
  TKvExtColor colors;
  colors.LoadFrom(ini);
  // A value that is not hexadecimal leaves the default in place.
  EXPECT_EQ(colors.Hidden, 0x808080u);
  const struct {
    const char* name;
    quint32 color;
  } cases[] = {
      {"readme.txt", 0x00AA00}, {"x.LOG", 0x00AA00},   {"/a/b.png", 0xFF0000},
      {"noext", 0x80000008},    {"x.bad", 0x80000008}, {"x.rtf", 0x80000008},
      {"x.doc", 0x123456},      {"a.gz", 0x80000008},  {"a.b/c", 0x80000008},
  };
  for (const auto& c : cases)
    EXPECT_EQ(colors.ColorOf(QString::fromUtf8(c.name)), c.color) << c.name;

  // Pure blue FF0000 is drawn as FE0000, and a folder gets that blue whatever its extension.
  EXPECT_EQ(colors.ItemColor(QStringLiteral("x.png"), false, false, false, false), 0xFE0000u);
  EXPECT_EQ(colors.ItemColor(QStringLiteral("folder.txt"), true, false, false, false), 0xFE0000u);
  EXPECT_EQ(colors.ItemColor(QStringLiteral(".h.txt"), false, false, true, true), colors.ReadOnly);
  EXPECT_EQ(colors.ItemColor(QStringLiteral("s"), false, true, true, true), colors.System);
  EXPECT_EQ(TKvExtColor::ToQColor(0x0000FF), QColor(255, 0, 0));
}
