/*
 * Checks that a key field turns a pressed combination into one number and a readable text.
 */
#include "navigation/HotKeyEdit.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(HotKeyEx, APressedCombinationSetsTheValueAndBackspaceClearsIt) {
  THotKeyEx field;
  EXPECT_EQ(field.text(), QStringLiteral("なし"));
  QTest::keyClick(&field, Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
  // Modifiers sit above bit 16, the key below: Ctrl with Alt gives 3, F1 gives 0x70, together
  // 0x30070.
  EXPECT_EQ(field.HotKey(), (3u << 16) | 0x70);
  EXPECT_EQ(field.text(), QStringLiteral("Ctrl + Alt + F1"));
  QTest::keyClick(&field, Qt::Key_Shift, Qt::ShiftModifier);  // a modifier alone changes nothing
  EXPECT_EQ(field.HotKey(), (3u << 16) | 0x70);
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.HotKey(), 0u);
  EXPECT_EQ(field.text(), QStringLiteral("なし"));
}
