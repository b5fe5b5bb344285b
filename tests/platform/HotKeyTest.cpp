/*
 * Key combinations are turned into stored numbers, display text and X11 key symbols, and
 * registration is tried where no X11 is available.
 */
#include "platform/HotKey.h"

#include <gtest/gtest.h>

TEST(HotKey, ValuesKeepTheStoredEncodingAndMapToKeySymbols) {
  // The upper half holds the modifiers, Alt 1, Ctrl 2 and Shift 4, and the lower 16 bits the key.
  // Ctrl + Alt + F1 is therefore 3 << 16 plus 0x70, or 0x30070.
  const struct {
    QKeyCombination combination;
    quint32 value;
    const char* text;
    quint32 keySym;
  } cases[] = {
      {Qt::CTRL | Qt::ALT | Qt::Key_F1, (3u << 16) | 0x70, "Ctrl + Alt + F1", 0xFFBE},
      {Qt::SHIFT | Qt::Key_K, (4u << 16) | 'K', "Shift + K", 'k'},
      {Qt::ALT | Qt::Key_0, (1u << 16) | '0', "Alt + 0", '0'},
      {Qt::CTRL | Qt::Key_Space, (2u << 16) | 0x20, "Ctrl + Space", 0x20},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_Delete, (6u << 16) | 0x2E, "Ctrl + Shift + Del", 0xFFFF},
      {QKeyCombination(Qt::Key_F12), 0x7B, "F12", 0xFFC9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HotKey::FromKeyCombination(c.combination), c.value) << c.text;
    EXPECT_EQ(HotKey::Text(c.value), QString::fromUtf8(c.text));
    EXPECT_EQ(HotKey::KeySym(int(c.value & 0xFFFF)), c.keySym) << c.text;
  }
  EXPECT_EQ(HotKey::Text(0), QStringLiteral("なし"));
  EXPECT_EQ(HotKey::FromKeyCombination(Qt::CTRL | Qt::Key_Control), 0u);  // a modifier alone is no key
  EXPECT_EQ(HotKey::KeySym(0xE5), 0u);
}

TEST(HotKey, WithoutX11RegistrationFailsQuietly) {
  ASSERT_FALSE(HotKey::Available());  // the tests run offscreen
  HotKey key;
  EXPECT_FALSE(key.Register((3u << 16) | 0x70));
  EXPECT_FALSE(key.Registered());
  // Unregister must also cope with a key whose registration failed.
  key.Unregister();
}
