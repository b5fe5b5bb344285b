/*
 * Checks the back and forward history, which keeps its entries newest first with Index marking the
 * current one. Going back raises Index, going forward lowers it, and a push puts the new folder at
 * 0.
 */
#include "navigation/History.h"

#include <gtest/gtest.h>

namespace {
void Visit(THistory& history, const QString& folder) { history.Push(folder, QStringLiteral("/") + folder); }

QStringList Captions(const QList<THistory::MenuEntry>& items) {
  QStringList captions;
  for (const auto& item : items)
    captions.append(item.Caption);
  return captions;
}
}  // namespace

TEST(History, NewFolderAfterGoingBackDropsTheForwardEntries) {
  THistory history;
  for (const char* folder : {"A", "B", "C"})
    Visit(history, QString::fromLatin1(folder));
  ASSERT_EQ(history.Back()->Caption, QStringLiteral("B"));
  ASSERT_EQ(history.Back()->Caption, QStringLiteral("A"));
  EXPECT_FALSE(history.CanGoBack());
  Visit(history, QStringLiteral("D"));
  // The entries were C, B, A with A current at index 2. Pushing D drops C and B, which leaves D,
  // A.
  ASSERT_EQ(history.Entries.size(), 2);
  EXPECT_EQ(history.Entries[0].Caption, QStringLiteral("D"));
  EXPECT_EQ(history.Entries[1].Caption, QStringLiteral("A"));
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_FALSE(history.Forward().has_value());
  EXPECT_EQ(history.Back()->Location, QStringLiteral("/A"));
}

TEST(History, DropDownsListNearestFirstWithTheirEntryIndex) {
  THistory history;
  for (const char* folder : {"A", "B", "C", "D"})
    Visit(history, QString::fromLatin1(folder));
  history.Back();
  // The entries are D, C, B, A and Index is 1, at C. Behind it lie B and A, ahead of it D.
  EXPECT_EQ(Captions(history.BackItems()), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  EXPECT_EQ(Captions(history.ForwardItems()), QStringList{QStringLiteral("D")});
  const THistory::MenuEntry farthest = history.BackItems().last();
  // A's Tag is its entry index, 3, so GoTo can jump there directly.
  EXPECT_EQ(history.GoTo(farthest.Tag)->Caption, QStringLiteral("A"));
  EXPECT_EQ(Captions(history.ForwardItems()),
            (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
  // 9 is beyond the four entries: the result is empty and Index stays at 3.
  EXPECT_FALSE(history.GoTo(9).has_value());
  EXPECT_EQ(history.Index, 3);
}

TEST(History, TheCurrentFolderAndVirtualFoldersWithoutLocationAreNotRecordedAgain) {
  THistory history;
  Visit(history, QStringLiteral("A"));
  Visit(history, QStringLiteral("A"));
  history.Push(QStringLiteral("nowhere"), QString());
  EXPECT_EQ(history.Entries.size(), 1);
  EXPECT_FALSE(history.CanGoBack());
}
