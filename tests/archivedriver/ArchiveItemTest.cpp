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

// An item keeps the record's fields it is asked for, and its attributes
// come from the letters unless the module's own value was set.
TEST(ArchiveItem, KeepsTheRecordsFieldsAndReadsItsAttributeLetters) {
  const struct {
    const char* letters;
    int attributes;
  } cases[] = {
      {"A---", ARC_ATTRIBUTE_ARCHIVE},
      {"ASHR", ARC_ATTRIBUTE_ARCHIVE | ARC_ATTRIBUTE_SYSTEM | ARC_ATTRIBUTE_HIDDEN | ARC_ATTRIBUTE_READONLY},
      {"-S-R", ARC_ATTRIBUTE_SYSTEM | ARC_ATTRIBUTE_READONLY},
      {"ashr", 0},
  };
  TArchiveList list(nullptr);
  for (const auto& c : cases) {
    TArcEntryInfo record{};
    record.dwOriginalSize = 0xfedcba98u;
    record.dwCompressedSize = 1234567u;
    record.dwCRC = 0xffffffffu;
    record.wRatio = 999;
    record.wDate = 0x5a21;
    record.wTime = 0x6b3c;
    std::strcpy(record.szFileName, "dir/file.txt");
    std::memcpy(record.szAttribute, c.letters, 4);
    std::strcpy(record.szMode, "deflate");
    TArchiveItem* item = list.Add(&record);
    EXPECT_EQ(item->Size(), 0xfedcba98u) << c.letters;
    EXPECT_EQ(item->CompressedSize(), 1234567u) << c.letters;
    EXPECT_EQ(item->Ratio(), 999) << c.letters;
    EXPECT_EQ(item->DosDate(), 0x5a21) << c.letters;
    EXPECT_EQ(item->DosTime(), 0x6b3c) << c.letters;
    EXPECT_EQ(item->RawFileName(), QByteArrayView("dir/file.txt")) << c.letters;
    EXPECT_EQ(item->Attributes(), c.attributes) << c.letters;
  }
  TArcEntryInfo record{};
  std::memcpy(record.szAttribute, "A---", 4);
  TArchiveItem* item = list.Add(&record);
  item->SetAttributes(ARC_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(item->Attributes(), ARC_ATTRIBUTE_DIRECTORY);
}
