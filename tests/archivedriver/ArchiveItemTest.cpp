#include "archivedriver/ArchiveItem.h"

#include "platform/FileName.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// A listing read on a worker is handed over whole: its items then belong to
// the list that took them, with their names, and both lists stay usable.
TEST(ArchiveItem, ItemsHandedOverBelongToTheListThatTookThem) {
  TArchiveList read(nullptr), shown(nullptr);
  TArcEntryInfo record{};
  std::strcpy(record.szFileName, "old.txt");
  shown.Add(&record);
  read.Reserve(3000);
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(record.szFileName, sizeof record.szFileName, "folder/entry%04d.txt", i);
    read.Add(&record);
  }
  shown.TakeItems(read);
  ASSERT_EQ(shown.Count(), 3000);
  EXPECT_EQ(read.Count(), 0);
  EXPECT_EQ(shown.Item(0)->Owner(), &shown);
  EXPECT_EQ(shown.Item(2999)->Owner(), &shown);
  EXPECT_EQ(shown.Item(2999)->FileName(), QStringLiteral("folder/entry2999.txt"));
  std::strcpy(record.szFileName, "next.txt");
  EXPECT_EQ(read.Add(&record)->Owner(), &read);
}
