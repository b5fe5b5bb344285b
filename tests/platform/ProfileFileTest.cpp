/*
 * Checks an INI file class with typed reads that take a fall-back value and writes that report
 * success. The fixture gives each test a temporary folder and a path at which no file exists until
 * something is written. Tests then compare either values read back or the exact bytes on disk. The
 * later ones cover files that cannot be used, a second writer, batched writes and two processes
 * writing at once.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
  // Returns the path so that the call can be passed straight to a ProfileFile. The local QFile
  // closes on return, so the content is on disk by then.
  QString Write(const QByteArray& content) {
    QFile file(path_);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path_;
  }
  QByteArray Content() const {
    QFile file(path_);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }
  QTemporaryDir dir_;
  // Initialised from dir_, which therefore has to be declared first. This only forms the name; it
  // creates no file.
  QString path_ = dir_.filePath("kivo.ini");
};

struct IntegerCase {
  const char* text;
  int expected;
};

TEST_F(ProfileFileTest, ReadsIntegersDecimalAndDollarHexWithFallBack) {
  // Expecting -1 means the fall-back was used. Trailing letters, a lone $, a fraction and a number
  // too large for an int are each refused whole, not read in part: "12abc" gives -1 and not 12.
  // $80000008 uses the top bit and so reads as a negative int.
  const IntegerCase cases[] = {
      {"42", 42},     {"-7", -7},          {"$1F", 31},  {"$80000008", int(0x80000008u)},
      {"  12  ", 12}, {"12abc", -1},       {"abc", -1},  {"", -1},
      {"$", -1},      {"99999999999", -1}, {"0x10", 16}, {"1.5", -1},
  };
  QByteArray content = "[S]\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    content += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\n";
  ProfileFile ini(Write(content));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini.ReadInteger("S", QString("k%1").arg(i), -1), cases[i].expected) << cases[i].text;
}

TEST_F(ProfileFileTest, ReadsBooleansColoursAndStringsAsThePrivateProfileDoes) {
  ProfileFile ini(
      Write("[Custom]\nOn=1\nOff=0\nOdd=7\nBad=yes\n"
            "Blue=FF0000\nSys=80000008\nWrong=$FF\n"
            "Quoted=\"  padded  \"\nSpaced =  value with blanks  \n"
            "[custom]\nOn=0\n"));
  // Section names ignore case, so [custom] repeats [Custom]; the first one wins and On stays 1.
  EXPECT_TRUE(ini.ReadBool("Custom", "On", false));
  EXPECT_FALSE(ini.ReadBool("Custom", "Off", true));
  // A nonzero number counts as true, while text that is no number, as in Bad, gives the fall-back.
  EXPECT_TRUE(ini.ReadBool("Custom", "Odd", false));
  EXPECT_TRUE(ini.ReadBool("Custom", "Bad", true));
  EXPECT_EQ(ini.ReadColor("Custom", "Blue", 0), 0xFF0000u);
  EXPECT_EQ(ini.ReadColor("Custom", "Sys", 0), 0x80000008u);
  // Colours are bare hex digits; the $ that integers accept makes this value invalid.
  EXPECT_EQ(ini.ReadColor("Custom", "Wrong", 0x123456), 0x123456u);
  // Surrounding quotes are removed and protect the blanks inside them. Without quotes, the blanks
  // around the key and the value are trimmed.
  EXPECT_EQ(ini.ReadString("CUSTOM", "quoted", ""), "  padded  ");
  EXPECT_EQ(ini.ReadString("Custom", "Spaced", ""), "value with blanks");
  EXPECT_EQ(ini.ReadString("Custom", "Missing", "def"), "def");
}

TEST_F(ProfileFileTest, WritesValuesInTheirStoredForms) {
  ProfileFile ini(path_);
  EXPECT_TRUE(ini.WriteBool("A", "B", true));
  EXPECT_TRUE(ini.WriteColor("A", "Green", 0x008000));
  EXPECT_TRUE(ini.WriteColor("A", "Window", 0x80000005));
  EXPECT_TRUE(ini.WriteInteger("A", "N", -3));
  // A line break would split the entry in two, so it is stored as a space.
  EXPECT_TRUE(ini.WriteString("A", "Text", "line\nbreak"));
  // Colours are padded to six digits, so 0x008000 keeps its leading zeros; one with the top bit
  // set takes eight.
  EXPECT_EQ(Content(), "[A]\nB=1\nGreen=008000\nWindow=80000005\nN=-3\nText=line break\n");
  EXPECT_EQ(ini.ReadColor("A", "Green", 0), 0x008000u);
}

TEST_F(ProfileFileTest, CutsLongValuesTo2047BytesOnWholeCharacters) {
  ProfileFile ini(path_);
  ini.WriteString("S", "Ascii", QString(3000, 'x'));
  EXPECT_EQ(ini.ReadString("S", "Ascii", "").size(), 2047);
  // Three-byte characters: 682 of them fill 2,046 bytes; the next would cross 2,047.
  ini.WriteString("S", "Wide", QString(1000, QChar(0x3042)));
  EXPECT_EQ(ini.ReadString("S", "Wide", "").size(), 682);
}

TEST_F(ProfileFileTest, ListSectionsAreKeyNamesWithinTheBuffer) {
  ProfileFile ini(path_);
  QStringList entries;
  for (int i = 0; i < 200; ++i)
    entries << QString("/home/user/folder-%1/%2").arg(i, 3, 10, QChar('0')).arg(QString(80, 'a'));
  EXPECT_TRUE(ini.WriteList("OftenDir", entries));
  // An entry has 18 + 3 + 1 + 80 = 102 characters. 159 of them need 159 × 103 + 1 = 16,378 bytes,
  // and one more would need 16,481. The cut falls between entries, so the last one is whole.
  const QStringList read = ini.ReadSection("OftenDir");
  // Each entry takes 102 bytes plus its NUL; with the closing NUL, 16,384 bytes hold 159.
  ASSERT_EQ(read.size(), 159);
  EXPECT_EQ(read, entries.mid(0, 159));
  // In a line of its own "a=b" would read as a key with a value and ";comment" as a comment. The
  // result is false, but the usable entry is still written.
  EXPECT_FALSE(ini.WriteList("Bad", {"a=b", ";comment", "fine"}));
  EXPECT_EQ(ini.ReadSection("Bad"), QStringList{"fine"});
  EXPECT_TRUE(ini.EraseSection("OftenDir"));
  EXPECT_TRUE(ini.ReadSection("OftenDir").isEmpty());
  EXPECT_FALSE(ini.SectionExists("OftenDir"));
}

TEST_F(ProfileFileTest, EditsKeepOtherLinesAndComments) {
  ProfileFile ini(Write("; kept\r\n[One]\r\nA=1\r\n\r\n[Two]\r\nB=2\r\n"));
  // The new key goes after the section's last key, ahead of the blank line, and takes over the
  // file's CRLF line ends.
  ini.WriteString("One", "C", "3");
  ini.WriteString("Two", "B", "20");
  ini.DeleteKey("One", "A");
  EXPECT_EQ(Content(), "; kept\r\n[One]\r\nC=3\r\n\r\n[Two]\r\nB=20\r\n");
}

TEST_F(ProfileFileTest, UnusableFilesGiveDefaultsAndWritesFailQuietly) {
  // The length is given explicitly because the data begins with a NUL, which would otherwise end
  // it at once.
  Write(QByteArray("\x00\xff\xfe[[[=\n==\n\x01", 12));
  ProfileFile garbled(path_);
  EXPECT_EQ(garbled.ReadInteger("Window", "Left", 124), 124);

  ProfileFile missing(dir_.filePath("none.ini"));
  EXPECT_EQ(missing.ReadString("Custom", "LastFolder", "x"), "x");

  QFile::remove(path_);
  // A folder now occupies the file's name: reads fall back, and a failed write must not remove or
  // replace it.
  QDir(dir_.path()).mkdir("kivo.ini");
  ProfileFile folder(path_);
  EXPECT_EQ(folder.ReadInteger("Window", "Width", 776), 776);
  EXPECT_FALSE(folder.WriteInteger("Window", "Width", 1));
  EXPECT_TRUE(QFileInfo(path_).isDir());

  const QString readOnly = dir_.filePath("ro.ini");
  {
    QFile file(readOnly);
    file.open(QIODevice::WriteOnly);
    file.write("[Window]\nWidth=500\n");
  }
  // The enclosing folder stays writable, so replacing the file by a rename would still work. The
  // refusal has to come from the file's own permissions.
  QFile::setPermissions(readOnly, QFile::ReadOwner);
  ProfileFile ro(readOnly);
  EXPECT_FALSE(ro.WriteInteger("Window", "Width", 1));
  EXPECT_EQ(ProfileFile(readOnly).ReadInteger("Window", "Width", 0), 500);
}

TEST_F(ProfileFileTest, SeesWritesOfAnotherWriterWithoutReopening) {
  ProfileFile reader(path_);
  // Reading first gives the reader a chance to remember that the file is missing; the second read
  // must not rely on that.
  EXPECT_EQ(reader.ReadInteger("S", "K", 0), 0);
  ProfileFile(path_).WriteInteger("S", "K", 5);
  EXPECT_EQ(reader.ReadInteger("S", "K", 0), 5);
}

TEST_F(ProfileFileTest, BatchedWritesReplaceTheFileOnce) {
  ProfileFile ini(path_);
  {
    // While this object lives, writes are held back: reads through ini already see them, but no
    // file appears until the scope ends.
    ProfileUpdate update(ini);
    ini.WriteInteger("S", "A", 1);
    ini.WriteInteger("S", "B", 2);
    EXPECT_EQ(ini.ReadInteger("S", "A", 0), 1);
    EXPECT_FALSE(QFile::exists(path_));
  }
  EXPECT_EQ(Content(), "[S]\nA=1\nB=2\n");
}

TEST_F(ProfileFileTest, TwoProcessesWritingAtOnceLoseNoKey) {
  constexpr int kKeys = 150;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // Each child writes its own section of the same file. A write that started from stale content
    // would wipe out keys the other child had just added, and the final loop would miss them.
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      // The child leaves through _exit, which skips destructors; a normal return would run the
      // fixture's clean-up and delete the folder the others still use.
      ProfileFile ini(path_);
      for (int i = 0; i < kKeys; ++i)
        ini.WriteInteger(QString("P%1").arg(c), QString("K%1").arg(i), i);
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
  }
  ProfileFile ini(path_);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kKeys; ++i)
      ASSERT_EQ(ini.ReadInteger(QString("P%1").arg(c), QString("K%1").arg(i), -1), i) << c << " " << i;
}

}  // namespace
