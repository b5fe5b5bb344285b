/*
 * Checks reading and writing of the ID3v1 tag, the block of TagSize bytes at the end of an MP3
 * file. SetFilename loads the tag into public fields, a test changes those, Save writes them to
 * the file, and a second TMP3Info reads them back so that nothing is judged from memory. Parse and
 * Render do the same conversion on bytes alone. Tests that save work on copies in a temporary
 * place and compare the audio in front of the tag byte for byte.
 */
#include "contents/MP3Info.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile::copy carries the permissions of the source over, so the copy is made writable explicitly;
// a read-only fixture would otherwise make Save fail.
QString CopyFixture(const QTemporaryDir& dir, const QString& name) {
  const QString copy = dir.filePath(name);
  QFile::copy(TestSupport::Fixture("mp3/" + name), copy);
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
  return copy;
}

TEST(MP3InfoTest, ReadsTheTagsOfRealFiles) {
  struct Case {
    const char* file;
    bool valid;
    const char* title;
    const char* artist;
    const char* year;
    // 255 means that the tag holds no track number.
    int track;
    // A file without a tag gets 12, "Other", while a 255 stored in a tag is passed on unchanged. A
    // leading ID3v2 tag does not count: the id3v22 file is reported as having none.
    int genre;
  } const cases[] = {
      {"mm_luomo_id3v10.mp3", true, "Luomo - Tessio (Spektre Remix)", "", "", 255, 255},
      {"mutagen_silence-44-s-v1.mp3", true, "Silence", "piman", "2004", 2, 50},
      {"mutagen_id3v1v2-combined.mp3", true, "cosmic american", "Anais Mitchell", "1337", 3, 255},
      {"mm_notags.mp3", false, "", "", "", 255, 12},
      {"mutagen_id3v22-test.mp3", false, "", "", "", 255, 12},
      {"mutagen_emptyfile.mp3", false, "", "", "", 255, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TMP3Info info;
    info.SetFilename(TestSupport::Fixture(QStringLiteral("mp3/") + c.file));
    EXPECT_EQ(info.Valid(), c.valid);
    EXPECT_EQ(info.Title, QString::fromUtf8(c.title));
    EXPECT_EQ(info.Artist, QString::fromUtf8(c.artist));
    EXPECT_EQ(info.Year, QString::fromUtf8(c.year));
    EXPECT_EQ(info.TrackNo, c.track);
    EXPECT_EQ(info.GenreID, c.genre);
  }
  // This file carries both tag versions; the comment text shows that the values come from the one
  // at the end.
  TMP3Info combined;
  combined.SetFilename(TestSupport::Fixture("mp3/mutagen_id3v1v2-combined.mp3"));
  EXPECT_EQ(combined.Album, "Hymns for the Exiled");
  EXPECT_EQ(combined.Comment, "v1 comment");
}

TEST(MP3InfoTest, GenreNamesAreTheTagLibraryOnes) {
  const QStringList& genres = TMP3Info::Genres();
  ASSERT_GT(genres.size(), 125);
  EXPECT_EQ(genres[0], "Blues");
  EXPECT_EQ(genres[12], "Other");
  EXPECT_EQ(genres[50], "Darkwave");
}

TEST(MP3InfoTest, SavedTagsReadBackAndKeepTheAudio) {
  QTemporaryDir dir;
  struct Case {
    const char* file;
    bool hadTag;
  } const cases[] = {
      {"mutagen_silence-44-s-v1.mp3", true}, {"mm_notags.mp3", false}, {"mutagen_id3v22-test.mp3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = CopyFixture(dir, c.file);
    const QByteArray before = ReadAll(path);
    // Save replaces an existing tag and appends one where there is none, so the part to be
    // preserved is the file without its old tag, or all of it. For the id3v22 file that includes
    // the ID3v2 tag at its front.
    const QByteArray audio = c.hadTag ? before.left(before.size() - TMP3Info::TagSize) : before;

    TMP3Info info;
    info.SetFilename(path);
    info.Title = QString::fromUtf8("夜明けの歌");
    info.Artist = "A very long artist name that goes past thirty";
    info.Album = "Album";
    // The year is four characters of text and need not be a number.
    info.Year = "199x";
    info.Comment = "Thirty characters of comment!!";
    info.TrackNo = 255;
    info.GenreID = 12;
    ASSERT_TRUE(info.Save()) << info.Error();
    EXPECT_TRUE(info.Saved());

    const QByteArray after = ReadAll(path);
    EXPECT_EQ(after.size(), audio.size() + TMP3Info::TagSize);
    EXPECT_EQ(after.left(audio.size()), audio);

    TMP3Info back;
    back.SetFilename(path);
    ASSERT_TRUE(back.Valid());
    EXPECT_EQ(back.Title, QString::fromUtf8("夜明けの歌"));
    EXPECT_EQ(back.Artist, "A very long artist name that g");
    EXPECT_EQ(back.Year, "199x");
    // Without a track the comment keeps all thirty bytes.
    EXPECT_EQ(back.Comment, "Thirty characters of comment!!");
    EXPECT_EQ(back.TrackNo, 255);
    EXPECT_EQ(back.GenreID, 12);

    // A track number takes the last two of the thirty comment bytes, so the comment shrinks to 28
    // characters and loses its "!!". 254 is the highest track, as 255 is taken for none.
    back.TrackNo = 254;
    back.GenreID = 50;
    ASSERT_TRUE(back.Save());
    TMP3Info tracked;
    tracked.SetFilename(path);
    EXPECT_EQ(tracked.TrackNo, 254);
    EXPECT_EQ(tracked.GenreID, 50);
    EXPECT_EQ(tracked.Comment, "Thirty characters of comment");
    // Still one tag's length more than the audio: the second save replaced the first tag and did
    // not add another.
    EXPECT_EQ(ReadAll(path).size(), audio.size() + TMP3Info::TagSize);
  }
}

TEST(MP3InfoTest, TextIsCutOnCharacterBoundaries) {
  TMP3Info info;
  // Eleven three-byte characters: only ten fit in thirty bytes.
  info.Title = QString::fromUtf8("あいうえおかきくけこさ");
  TMP3Info back;
  // Render works from the fields alone, without a file name. The title is 33 bytes long, and the
  // cut at 30 falls exactly after the tenth character.
  ASSERT_TRUE(back.Parse(info.Render()));
  EXPECT_EQ(back.Title, QString::fromUtf8("あいうえおかきくけこ"));
}

TEST(MP3InfoTest, OlderTagsDecodeAsShiftJisOrLatin1) {
  // Built by hand in the ID3v1 layout: marker at 0, title at 3, artist at 33, genre in the last
  // byte. Neither text is valid UTF-8, and each field is decoded on its own, so one tag can mix
  // both encodings.
  QByteArray tag(TMP3Info::TagSize, '\0');
  tag.replace(0, 3, "TAG");
  // "日本語の曲" in Shift-JIS.
  const QByteArray sjis("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x8b\xc8");
  tag.replace(3, sjis.size(), sjis);
  const QByteArray latin1("Caf\xe9 del Mar");
  tag.replace(33, latin1.size(), latin1);
  tag[127] = char(255);
  TMP3Info info;
  ASSERT_TRUE(info.Parse(tag));
  EXPECT_EQ(info.Title, QString::fromUtf8("日本語の曲"));
  EXPECT_EQ(info.Artist, QString::fromUtf8("Café del Mar"));
  // The right length is not enough; without the "TAG" marker Parse refuses the block.
  EXPECT_FALSE(info.Parse(QByteArray(TMP3Info::TagSize, 'x')));
}

TEST(MP3InfoTest, AFailedSaveLeavesTheFileAsItWas) {
  QTemporaryDir dir;
  const QString path = CopyFixture(dir, "mutagen_silence-44-s-v1.mp3");
  const QByteArray before = ReadAll(path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
  TMP3Info info;
  info.SetFilename(path);
  info.Title = "Changed";
  EXPECT_FALSE(info.Save());
  EXPECT_FALSE(info.Saved());
  EXPECT_EQ(ReadAll(path), before);

  TMP3Info missing;
  missing.SetFilename(dir.filePath("gone.mp3"));
  // Save needs an existing file and must not create one that holds nothing but a tag.
  EXPECT_FALSE(missing.Save());
  EXPECT_FALSE(QFile::exists(dir.filePath("gone.mp3")));
}

TEST(MP3InfoTest, AFullDiskLeavesTheFileAsItWas) {
  TestSupport::SmallDisk disk(256);
  if (!disk.available())
    GTEST_SKIP() << disk.skipReason().toStdString();
  const QString path = disk.file("song.mp3");
  ASSERT_TRUE(QFile::copy(TestSupport::Fixture("mp3/mm_luomo_id3v10.mp3"), path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  const QByteArray before = ReadAll(path);
  // The disk is filled only after the copy is in place, so Save is the step that meets the lack of
  // space. The file already has a tag and would not grow, yet the failure must be reported and the
  // old bytes kept.
  disk.Fill(4096);
  TMP3Info info;
  info.SetFilename(path);
  info.Title = "Changed";
  EXPECT_FALSE(info.Save());
  EXPECT_EQ(info.Error(), ENOSPC);
  disk.Free();
  EXPECT_EQ(ReadAll(path), before);
}

}  // namespace
