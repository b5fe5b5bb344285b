/*
 * Checks how a file's media type is found and how a still picture is taken from a film.
 * MediaTypeOf goes by the extension first and by the leading bytes when the name tells nothing;
 * IsVideoFile is tried on the files the same table wrote. The frame test makes its own film with
 * ffmpeg and is skipped where that is not installed.
 */
#include "contents/MediaType.h"
#include "contents/VideoFrame.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// Pads the head with zeros up to size but never shortens it. The QFile closes on return, so the
// caller gets the name of a completely written file.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& head, int size = 32) {
  QByteArray bytes = head;
  if (bytes.size() < size)
    bytes.append(QByteArray(size - bytes.size(), '\0'));
  QFile file(dir.filePath(name));
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return file.fileName();
}

TEST(MediaType, ByExtensionThenBySignature) {
  QTemporaryDir dir;
  // The explicit length keeps the zero bytes; without it the array would end after "RIFF".
  const QByteArray riff("RIFF\0\0\0\0", 8);
  struct Case {
    QString name;
    QByteArray head;
    // With size 0 and no head the file is empty, leaving only the extension to go by. A signature
    // needs 32 bytes: "ID3" is found in the 32-byte file and not in the 31-byte one.
    int size;
    MediaType type;
  } const cases[] = {
      // The extension wins whatever the content.
      {"a.WAV", "", 0, mtWave},
      {"a.mid", "", 0, mtMidi},
      {"a.rmi", "", 0, mtMidi},
      {"a.avi", "", 0, mtAvi},
      {"a.MOV", "", 0, mtQuickTime},
      {"a.mpg", "", 0, mtMpeg},
      {"a.mp3", "", 0, mtMp3},
      {"a.snd", "", 0, mtAu},
      {"a.wma", "", 0, mtWma},
      {"a.wmv", "", 0, mtWmv},
      {"a.asf", "", 0, mtAsf},
      {"a.cda", "", 0, mtCdAudio},
      {"wave.bin", riff + "WAVE", 32, mtWave},
      {"aiff.bin", QByteArray("FORM\0\0\0\0AIFFCOMM", 16), 32, mtAiff},
      {"midi.bin", QByteArray("MThd\0\0\0\6\0\1\0\1\0\0MTrk", 18), 32, mtMidi},
      {"rmid.bin", riff + "RMID", 32, mtMidi},
      {"avi.bin", riff + "AVI ", 32, mtAvi},
      {"moov.bin", QByteArray("\0\0\0\x10moov", 8), 32, mtQuickTime},
      {"mdat12.bin", QByteArray(12, '\0') + "mdat", 32, mtQuickTime},
      {"mpeg.bin", QByteArray("\0\0\1\xBA", 4), 32, mtMpeg},
      {"mpegv.bin", QByteArray("\0\0\1\xB3", 4), 32, mtMpeg},
      {"cdxa.bin", riff + "CDXAfmt " + QByteArray(8, '\0') + "\x31\x11\x58\x41", 32, mtMpeg},
      {"tagged", "ID3\3", 32, mtMp3},
      {"frame.bin", "\xFF\xFB\x90\x44", 32, mtMp3},
      {"rmp3.bin", riff + "RMP3", 32, mtMp3},
      {"au.bin", ".snd", 32, mtAu},
      // Layer bits 0, a bad bit-rate or a reserved rate are no MPEG audio frame.
      {"layer0.bin", "\xFF\xF9\x90\x44", 32, mtNone},
      {"badrate.bin", "\xFF\xFB\xF0\x44", 32, mtNone},
      {"reserved.bin", "\xFF\xFB\x9C\x44", 32, mtNone},
      {"short.bin", "ID3\3", 31, mtNone},
      {"other.bin", "PK\3\4", 32, mtNone},
  };
  // The frame cases vary one header, FF FB 90 44. F9 for FB clears the two layer bits, F0 for 90
  // sets the bit-rate index to 15, and 9C for 90 sets both sample-rate bits; each change alone
  // makes it mtNone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString path = WriteFile(dir, c.name, c.head, c.size);
    EXPECT_EQ(MediaTypeOf(path), c.type);
  }
  EXPECT_TRUE(IsVideoFile(dir.filePath("avi.bin")));
  EXPECT_TRUE(IsVideoFile(dir.filePath("a.wmv")));
  EXPECT_FALSE(IsVideoFile(dir.filePath("a.mp3")));
  EXPECT_EQ(MediaTypeOf(TestSupport::Fixture("mp3/mutagen_id3v22-test.mp3")), mtMp3);
  // A missing file and a folder give mtNone, not an error.
  EXPECT_EQ(MediaTypeOf(dir.filePath("missing.bin")), mtNone);
  EXPECT_EQ(MediaTypeOf(dir.path()), mtNone);
}

TEST(VideoFrame, CapturesTheMiddleOfAFilmIn24Bits) {
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  if (ffmpeg.isEmpty())
    GTEST_SKIP() << "ffmpeg (scripts/setup installs it) makes the test film";
  QTemporaryDir dir;
  // Two seconds: black, then white from the first second on.
  const QString film = dir.filePath("film.avi");
  QProcess make;
  make.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "color=c=black:s=64x48:r=10:d=1", "-f", "lavfi", "-i",
                      "color=c=white:s=64x48:r=10:d=1", "-filter_complex", "[0][1]concat=n=2:v=1", "-y", film});
  ASSERT_TRUE(make.waitForFinished(20000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

  QImage frame;
  ASSERT_TRUE(VideoThumbnail(frame, film));
  EXPECT_EQ(frame.format(), QImage::Format_BGR888);
  EXPECT_EQ(frame.size(), QSize(64, 48));
  // The centre pixel is bright only in the second half of the film, so a capture of the opening
  // frame would fail here.
  EXPECT_GT(qGray(frame.pixel(32, 24)), 200);

  QImage none;
  EXPECT_FALSE(CaptureVideoFrame(none, WriteFile(dir, "broken.avi", "RIFF\0\0\0\0AVI garbage", 4096)));
  EXPECT_FALSE(VideoThumbnail(none, TestSupport::Fixture("mp3/mm_luomo_id3v10.mp3")));
  EXPECT_FALSE(CaptureVideoFrame(none, dir.path()));
  // The same image went through all three failed calls, and none may leave a picture in it.
  EXPECT_TRUE(none.isNull());
}

}  // namespace
