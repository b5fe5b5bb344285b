/*
 * Drives the media viewer the way a user does, through the content pane and the Save action.
 * ShowFile on TKvContents brings up a TFMoviePlayer, tests type into its tag fields, trigger Save
 * and wait for SaveFinished, then read the file back from disk. Warnings stands in for message
 * boxes, so no test stops at a dialog. Each test begins with REQUIRE_MEDIA, since without a
 * multimedia back end no player comes up.
 */
#include "contents/UMoviePlayer.h"
#include "contents/VideoPicture.h"

#include "contents/KvContents.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// The member order matters. The home comes first so that the ini path is taken inside it, and
// contents comes last because it is built from window and pnlCont. Destruction runs backwards, so
// contents goes before the examine and save objects it was given pointers to.
struct MediaPane {
  TestSupport::TempHome home;
  QWidget window;
  QWidget* pnlCont = new QWidget(&window);
  QAction save{"上書き保存(&S)"};
  TKvExamine examine;
  TKvContents contents{&window, pnlCont};

  MediaPane() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(pnlCont);
    window.resize(500, 400);
    // The home is new, so this ReadSettings is a first run and writes the default extension lists.
    ProfileFile ini(GetIniPath());
    examine.ReadSettings(ini);
    contents.Examine = &examine;
    contents.SetSaveItem(&save);
    // The window must really be shown: the video test asks isVisible(), which is false for a child
    // of a hidden window.
    window.show();
  }
  // Null when the active viewer is of another kind, so tests assert the result before using it.
  TFMoviePlayer* Player() { return qobject_cast<TFMoviePlayer*>(contents.ActiveViewer()); }
};

// Installs itself as the responder for its lifetime and resets to none at the end, not to an
// earlier one, so two must not overlap. Yes/No questions get yes; input boxes and file dialogs are
// cancelled.
class Warnings : public PromptResponder {
public:
  QStringList shown;
  Warnings() { Prompt::SetResponder(this); }
  ~Warnings() override { Prompt::SetResponder(nullptr); }
  void ShowWarning(const QString& text) override { shown << text; }
  bool AskYesNo(const QString&) override { return true; }
  bool InputBox(const QString&, const QString&, QString&) override { return false; }
  bool FileDialog(FileDialogRequest&) override { return false; }
};

// A mono 16-bit PCM wave of silence.
QByteArray Wave(int milliseconds) {
  const quint32 rate = 8000;
  // Two bytes a sample: 300 ms give 8000 * 2 * 300 / 1000 = 4800 bytes. The product is formed in
  // 32 bits before the division, which limits the length to about 268 seconds.
  const quint32 data = rate * 2 * milliseconds / 1000;
  // The four dots hold the place of the RIFF size, which is known only once everything is
  // appended.
  QByteArray wave("RIFF....WAVEfmt ", 16);
  auto put32 = [&wave](quint32 v) { wave.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&wave](quint16 v) { wave.append(reinterpret_cast<const char*>(&v), 2); };
  // The format chunk: its length of 16, then PCM, one channel, sample rate, bytes a second, bytes
  // a frame and bits a sample. The order is fixed by the format, so the two equal put16(1) calls
  // are different fields.
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  wave.append("data");
  put32(data);
  wave.append(QByteArray(data, '\0'));
  // The RIFF size leaves out the first eight bytes: for 300 ms the file has 44 + 4800 = 4844 bytes
  // and the field says 4836.
  qToLittleEndian<quint32>(wave.size() - 8, wave.data() + 4);
  return wave;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return file.fileName();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString CopyMp3(const QTemporaryDir& dir, const char* fixture) {
  const QString path = dir.filePath(QString::fromUtf8(fixture));
  QFile::copy(TestSupport::Fixture(QStringLiteral("mp3/") + fixture), path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

bool MediaAvailable() { return QMediaPlayer().isAvailable(); }

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself.
#define REQUIRE_MEDIA()  \
  if (!MediaAvailable()) \
  GTEST_SKIP() << "no multimedia back end here: every media file shows No Preview"

TEST(MoviePlayer, ShowsTheTagOfAnMp3AndOnlyThere) {
  REQUIRE_MEDIA();
  MediaPane pane;
  QTemporaryDir dir;
  const QString mp3 = CopyMp3(dir, "mutagen_silence-44-s-v1.mp3");
  ASSERT_TRUE(pane.contents.ShowFile(mp3));
  TFMoviePlayer* player = pane.Player();
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->pnlMP3->isVisibleTo(&pane.window));
  EXPECT_EQ(player->Edit1->text(), "Silence");
  EXPECT_EQ(player->Edit2->text(), "piman");
  EXPECT_EQ(player->Edit4->text(), "2004");
  EXPECT_EQ(player->SaNumEdit1->text(), "2");
  EXPECT_EQ(player->ComboBox1->currentIndex(), 50);
  EXPECT_TRUE(pane.save.isEnabled());

  const QString untagged = CopyMp3(dir, "mm_notags.mp3");
  // The player pointer from the first file stays in use: later media files appear in the same
  // viewer, so its fields must be emptied and not keep the previous tag.
  ASSERT_TRUE(pane.contents.ShowFile(untagged));
  EXPECT_TRUE(player->Edit1->text().isEmpty());
  EXPECT_TRUE(player->SaNumEdit1->text().isEmpty());
  // The genre box stays unselected although TMP3Info reports 12 for an untagged file; likewise
  // track 255 shows as empty text.
  EXPECT_EQ(player->ComboBox1->currentIndex(), -1);

  const QString wave = WriteFile(dir, "tone.wav", Wave(200));
  ASSERT_TRUE(pane.contents.ShowFile(wave));
  EXPECT_FALSE(player->pnlMP3->isVisibleTo(&pane.window));
  // Save is offered for the tag only, so a wave leaves it disabled.
  EXPECT_FALSE(pane.save.isEnabled());

  EXPECT_FALSE(pane.contents.ShowFile(dir.filePath("gone.mp3")));
  EXPECT_TRUE(pane.contents.NoPreviewPanel()->isVisibleTo(&pane.window));
}

TEST(MoviePlayer, SavesTheEditedTag) {
  REQUIRE_MEDIA();
  MediaPane pane;
  Warnings warnings;
  QTemporaryDir dir;
  const QString mp3 = CopyMp3(dir, "mm_notags.mp3");
  const QByteArray audio = ReadAll(mp3);
  ASSERT_TRUE(pane.contents.ShowFile(mp3));
  TFMoviePlayer* player = pane.Player();
  QTest::keyClicks(player->Edit1, "New title");
  // Five digits are typed, but the year in the tag has room for four: 1999 is what gets stored.
  QTest::keyClicks(player->Edit4, "19999");
  // The spy has to exist before Save is triggered, or the signal could pass unseen.
  QSignalSpy finished(player, &TFMoviePlayer::SaveFinished);
  pane.save.trigger();
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_TRUE(warnings.shown.isEmpty());

  TMP3Info back;
  back.SetFilename(mp3);
  ASSERT_TRUE(back.Valid());
  EXPECT_EQ(back.Title, "New title");
  EXPECT_EQ(back.Year, "1999");
  // No genre chosen and no track: the defaults.
  EXPECT_EQ(back.GenreID, 12);
  EXPECT_EQ(back.TrackNo, 255);
  // The file had no tag, so all of its old bytes must still stand in front of the new one.
  EXPECT_EQ(ReadAll(mp3).left(audio.size()), audio);
  // The player has the file again.
  EXPECT_FALSE(player->Player()->source().isEmpty());
}

TEST(MoviePlayer, RefusesATrackAbove254AndReportsAFailedSave) {
  REQUIRE_MEDIA();
  MediaPane pane;
  Warnings warnings;
  QTemporaryDir dir;
  const QString mp3 = CopyMp3(dir, "mutagen_silence-44-s-v1.mp3");
  const QByteArray before = ReadAll(mp3);
  ASSERT_TRUE(pane.contents.ShowFile(mp3));
  TFMoviePlayer* player = pane.Player();
  // The field holds the tag's 2, which the typed digits would otherwise join.
  player->SaNumEdit1->clear();
  QTest::keyClicks(player->SaNumEdit1, "255");
  QSignalSpy finished(player, &TFMoviePlayer::SaveFinished);
  pane.save.trigger();
  // The warning is there as soon as trigger() returns, and no SaveFinished follows: the track is
  // checked before a save begins.
  ASSERT_EQ(warnings.shown.size(), 1);
  EXPECT_EQ(warnings.shown[0], QString::fromUtf8("トラックNoは0～254で指定して下さい。"));
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(ReadAll(mp3), before);

  // An empty track is allowed, so this attempt passes the range check and gets as far as the file,
  // which is now read-only.
  player->SaNumEdit1->clear();
  QFile::setPermissions(mp3, QFile::ReadOwner | QFile::ReadGroup);
  pane.save.trigger();
  // wait() counts only signals that arrive while it runs, so a save that has already failed is
  // caught by the count first.
  ASSERT_TRUE(finished.count() == 1 || finished.wait(5000));
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  ASSERT_EQ(warnings.shown.size(), 2);
  EXPECT_EQ(warnings.shown[1],
            QString::fromUtf8("MP3タグの保存に失敗しました。\r\nファイルが使用中の可能性があります。"));
  EXPECT_EQ(ReadAll(mp3), before);
}

TEST(MoviePlayer, FocusingAFinishedFileAgainPlaysItFromTheStart) {
  REQUIRE_MEDIA();
  MediaPane pane;
  QTemporaryDir dir;
  const QString wave = WriteFile(dir, "short.wav", Wave(300));
  ASSERT_TRUE(pane.contents.ShowFile(wave));
  QMediaPlayer* media = pane.Player()->Player();
  // The player drops its source when the file has played to its end; an empty source is therefore
  // the sign that it finished.
  if (!QTest::qWaitFor([media] { return media->source().isEmpty(); }, 5000))
    GTEST_SKIP() << "the media framework did not play the wave to its end here: " << media->mediaStatus() << " "
                 << media->playbackState() << " " << media->errorString().toStdString();
  // The same path is shown again, and that must load the released file anew and start it, not be
  // passed over as already shown.
  ASSERT_TRUE(pane.contents.ShowFile(wave));
  EXPECT_FALSE(media->source().isEmpty());
  EXPECT_EQ(media->playbackState(), QMediaPlayer::PlayingState);

  // The stop button lets the file go the same way.
  QTest::mouseClick(pane.Player()->StopButton, Qt::LeftButton);
  EXPECT_TRUE(media->source().isEmpty());
  ASSERT_TRUE(pane.contents.ShowFile(wave));
  EXPECT_EQ(media->playbackState(), QMediaPlayer::PlayingState);
}

}  // namespace

namespace {

TEST(MoviePlayer, ShowsAVideoAtItsOwnSize) {
  REQUIRE_MEDIA();
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  if (ffmpeg.isEmpty())
    GTEST_SKIP() << "ffmpeg (scripts/setup installs it) makes the test film";
  QTemporaryDir dir;
  const QString film = dir.filePath("film.avi");
  QProcess make;
  make.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=1", "-f", "lavfi", "-i",
                      "sine=duration=1", "-shortest", "-y", film});
  ASSERT_TRUE(make.waitForFinished(20000));
  ASSERT_EQ(make.exitCode(), 0);
  MediaPane pane;
  ASSERT_TRUE(pane.contents.ShowFile(film));
  TFMoviePlayer* player = pane.Player();
  QWidget* video = player->VideoPicture();
  // The picture widget appears only once the back end has delivered video, some time after
  // ShowFile returns, so the test waits up to five seconds.
  EXPECT_TRUE(QTest::qWaitFor([video] { return video->isVisible(); }, 5000))
      << player->Player()->mediaStatus() << " " << player->Player()->errorString().toStdString();
  // The film is far smaller than the 500 by 400 window, so a picture stretched to the pane would
  // fail here.
  EXPECT_EQ(video->size(), QSize(96, 64));
}

}  // namespace
