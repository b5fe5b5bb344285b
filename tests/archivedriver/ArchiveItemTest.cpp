#include "archivedriver/ArchiveItem.h"

#include "platform/FileName.h"

#include <gtest/gtest.h>

#include <cstring>

// Entry names of old archives are often not UTF-8: they must come back as
// the very bytes the module listed, or a command would name another entry.
TEST(ArchiveItem, NamesThatAreNotUtf8KeepTheirBytes) {
  TArchiveList list(nullptr);
  TArcEntryInfo record{};
  const char raw[] = "photos/\x8e\xca\x90\x5e\xff.jpg";  // CP932 bytes and a stray 0xFF
  std::memcpy(record.szFileName, raw, sizeof raw);
  const TArchiveItem* item = list.Add(&record);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(FileName::Encode(item->FileName()), QByteArray(raw));
  EXPECT_EQ(FileName::Encode(item->Name()), QByteArray(raw + 7));
  EXPECT_EQ(item->Path(), QStringLiteral("photos/"));
}
