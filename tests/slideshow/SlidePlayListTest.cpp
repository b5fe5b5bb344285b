// The play list: which files, in what order, in which sub-menu.

#include "slideshow/SlidePlayList.h"

#include "platform/FileName.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Makes an empty file together with its parent folders. A failed ASSERT leaves only this helper,
// so the calling test goes on.
void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

bool IsPicture(const QString& path) { return path.endsWith(".jpg") || path.endsWith(".png"); }

// Writes each entry as its path relative to the root, "@" and its group, so one comparison covers
// order and grouping: y.jpg in folder 2002 gives "2002/y.jpg@2002".
QStringList Names(const TSlidePlayList& list, const QString& root) {
  QStringList names;
  for (const auto& entry : list.Entries())
    names << entry.path.mid(root.size() + 1) + "@" + entry.group;
  return names;
}

}  // namespace

TEST(SlidePlayList, AFileListsThePicturesOfItsFolderByNameWithoutCase) {
  QTemporaryDir dir;
  for (const char* name : {"b.png", "A.jpg", "notes.txt", "c.JPG.txt"})
    Touch(dir.filePath(name));
  // Sub-folders are switched off by the false passed to SourcesFor, so this picture must not be
  // listed.
  Touch(dir.filePath("sub/d.jpg"));
  TSlidePlayList list;
  ASSERT_TRUE(list.BuildList(TSlidePlayList::SourcesFor(dir.filePath("b.png"), false), IsPicture));
  EXPECT_EQ(Names(list, dir.path()), (QStringList{"A.jpg@", "b.png@"}));
  // Building a list selects no entry.
  EXPECT_EQ(list.Current, -1);
  // Pictures directly in the start folder belong to the group with the empty name.
  EXPECT_EQ(list.Groups(), QStringList{""});
}

TEST(SlidePlayList, ANameThatIsNotUtf8KeepsItsBytes) {
  QTemporaryDir dir;
  // These two bytes are not valid UTF-8, and an ordinary conversion to QString would lose them.
  // The file is made through fopen so that its name reaches the disk unchanged.
  const QByteArray raw = QFile::encodeName(dir.path()) + "/\x82\xa0.png";
  FILE* file = std::fopen(raw.constData(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  TSlidePlayList list;
  ASSERT_TRUE(list.BuildList(TSlidePlayList::SourcesFor(FileName::Decode(raw), false), IsPicture));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(FileName::Encode(list.Path(0)), raw);
}

TEST(SlidePlayList, SubFoldersComeFirstDepthFirstEachOneTopLevelGroupThreeLevelsDeep) {
  QTemporaryDir dir;
  // The folder x is the fourth level below the start, so w.jpg is left out along with z.jpg
  // underneath it.
  for (const char* name : {"top.jpg", "2002/trip/t.jpg", "2002/y.jpg", "2002/trip/deep/x/too-deep/z.jpg",
                           "2002/trip/deep/x/w.jpg", "2002/trip/deep/d.jpg", "empty/notes.txt", "Abc/a.png"})
    Touch(dir.filePath(name));
  TSlidePlayList list;
  ASSERT_TRUE(list.BuildList(TSlidePlayList::SourcesFor(dir.filePath("top.jpg"), true), IsPicture));
  EXPECT_EQ(Names(list, dir.path()), (QStringList{"2002/trip/deep/d.jpg@2002/trip/deep", "2002/trip/t.jpg@2002/trip",
                                                  "2002/y.jpg@2002", "Abc/a.png@Abc", "top.jpg@"}));
  // The folder three levels below the start is as deep as the list goes; "empty" has no group.
  EXPECT_EQ(list.Groups(), (QStringList{"2002/trip/deep", "2002/trip", "2002", "Abc", ""}));
}

TEST(SlidePlayList, TheSameFolderKeepsTheListAndRemovalDropsAnEmptiedGroup) {
  QTemporaryDir dir;
  for (const char* name : {"a.jpg", "b.jpg", "s/c.jpg"})
    Touch(dir.filePath(name));
  TSlidePlayList list;
  ASSERT_TRUE(list.BuildList(TSlidePlayList::SourcesFor(dir.filePath("a.jpg"), true), IsPicture));
  // Sub-folders come first, so the order is s/c.jpg, a.jpg, b.jpg and index 2 is b.jpg.
  list.Current = 2;
  Touch(dir.filePath("new.jpg"));
  // Another file of the same folder gives the same sources: BuildList returns false, does not pick
  // up new.jpg and keeps Current.
  EXPECT_FALSE(list.BuildList(TSlidePlayList::SourcesFor(dir.filePath("b.jpg"), true), IsPicture));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Current, 2);
  // The removed entry is at index 0, before the current one, so Current has to drop from 2 to 1 to
  // stay on the same picture. Group "s" has no entries left and disappears.
  list.Remove(list.IndexOf(dir.filePath("s/c.jpg")));
  EXPECT_EQ(list.Groups(), QStringList{""});
  EXPECT_EQ(list.Current, 1);  // still b.jpg
  EXPECT_EQ(list.Path(list.Current), dir.filePath("b.jpg"));
}
