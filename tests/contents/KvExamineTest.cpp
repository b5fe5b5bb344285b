/*
 * Checks how TKvExamine sorts file names into content kinds and how IsAnimatedGif tells a looping
 * GIF from a still one. The first two tests work through an ini file inside a TempHome, created
 * before GetIniPath() is asked for its path. ReadSettings takes the extension lists from that ini,
 * or fills them in on a first run, and Classify then answers from them. The GIF test needs no
 * settings: it reads fixtures and damaged copies straight from disk.
 */
#include "contents/KvExamine.h"

#include "contents/TSPlug.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(KvExamine, FirstRunWritesTheDefaultListsOnce) {
  TestSupport::TempHome home;
  ProfileFile ini(GetIniPath());
  TKvExamine examine;
  examine.ReadSettings(ini);

  EXPECT_TRUE(ini.ReadBool("Window", "Find", false));
  QStringList loader;
  examine.PlugIn()->GetExtensions(loader);
  // The image list is no fixed literal: it has to equal what the plug-in host reports for this
  // build.
  EXPECT_EQ(ini.ReadSection("ImageView.Exts"), loader);
  EXPECT_TRUE(loader.contains(".gif"));  // claimed by our Qt image plug-in
  EXPECT_EQ(ini.ReadSection("TextEditor.Exts"), QStringList({".txt", ".ini", ".inf"}));
  // The defaults list .gif here and under ImageView too, so which kind gets it is decided by
  // precedence, tested below.
  EXPECT_EQ(ini.ReadSection("Browser.Exts"), QStringList({".htm", ".html", ".url", ".mht", ".gif"}));
  EXPECT_EQ(ini.ReadSection("DumpEditor.Exts"), QStringList({".dat", ".sav"}));
  EXPECT_EQ(ini.ReadSection("MoviePlayer.Exts").size(), 15);
  EXPECT_EQ(ini.ReadSection("Archiver.Exts").first(), ".lzh");
  EXPECT_EQ(ini.ReadSection("Archiver.Exts").last(), ".exe");

  // Later runs read the sections as the options dialog left them.
  ini.WriteList("TextEditor.Exts", {".log"});
  // Rewriting the text list dropped .txt, so a.txt is in no list and falls back to this default: 5
  // comes back as ckDump.
  ini.WriteInteger("Examine", "Default", 5);
  TKvExamine again;
  again.ReadSettings(ini);
  EXPECT_EQ(ini.ReadSection("TextEditor.Exts"), QStringList({".log"}));
  EXPECT_EQ(again.Classify("a.log"), ckText);
  EXPECT_EQ(again.Classify("a.txt"), ckDump);
  EXPECT_EQ(again.DefaultKind(), ckDump);
}

TEST(KvExamine, ClassifiesByExtension) {
  TestSupport::TempHome home;
  ProfileFile ini(GetIniPath());
  // The first run sets this flag. Having it true beforehand makes ReadSettings keep the short
  // lists below instead of writing the defaults.
  ini.WriteBool("Window", "Find", true);
  ini.WriteList("ImageView.Exts", {".jpg", ".png", ".gif"});
  ini.WriteList("TextEditor.Exts", {".txt", ".ini"});
  ini.WriteList("MoviePlayer.Exts", {".mp3"});
  ini.WriteList("Browser.Exts", {".html", ".gif"});
  ini.WriteList("DumpEditor.Exts", {".dat"});
  ini.WriteList("Archiver.Exts", {".zip", ".gz"});
  TKvExamine examine;
  examine.ReadSettings(ini);

  const struct {
    const char* name;
    ContentKind kind;
  } cases[] = {
      {"/p/photo.jpg", ckImage},
      {"/p/PHOTO.JPG", ckImage},
      {"/p/anim.gif", ckImage},  // the lower kind wins
      {"/p/notes.txt", ckText},
      {"/p/song.mp3", ckMedia},
      {"/p/page.html", ckHtml},
      {"/p/save.dat", ckDump},
      {"/p/pack.tar.gz", ckArchive},
      {"/p/README", ckNone},
      {"/p/v1.2/README", ckNone},  // a dot in the folder is no extension
      {"", ckNone},
      {"/p/photo.jpeg", ckNone},
      {"/p/trailing.", ckNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(examine.Classify(c.name), c.kind) << c.name;
}

TEST(KvExamine, IsAnimatedGifLooksAtTheFirstBlock) {
  const struct {
    const char* fixture;
    bool animated;
  } cases[] = {
      {"gif/pil_chi.gif", true},
      {"gif/pil_comment_after_last_frame.gif", true},
      {"gif/pil_missing_background.gif", true},
      {"gif/pil_hopper.gif", false},
      {"gif/pil_no_palette.gif", false},
      {"gif/pil_decompression_bomb.gif", false},
      // Looping extension present, but not as the first block.
      {"gif/pil_dispose_bgnd.gif", false},
      {"png/basn2c08.png", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsAnimatedGif(TestSupport::Fixture(c.fixture)), c.animated) << c.fixture;
  EXPECT_FALSE(IsAnimatedGif("/nonexistent.gif"));

  QTemporaryDir dir;
  // The source is a file the table above found animated, so a false answer for its copies comes
  // from the missing bytes alone.
  QFile source(TestSupport::Fixture("gif/pil_chi.gif"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray animated = source.readAll();
  const struct {
    const char* name;
    QByteArray bytes;
  } damaged[] = {
      {"short.gif", animated.left(19)},
      {"cut.gif", animated.left(13 + 3 * 256 + 19)},  // ends inside the extension
      {"empty.gif", QByteArray()},
  };
  for (const auto& d : damaged) {
    QFile file(dir.filePath(d.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(d.bytes);
    // Closing flushes the buffered bytes, which IsAnimatedGif needs because it opens the file by
    // name.
    file.close();
    EXPECT_FALSE(IsAnimatedGif(file.fileName())) << d.name;
  }
}
