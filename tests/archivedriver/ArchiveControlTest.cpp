/*
 * Drives TArchiveControl on sample archives and on archives it makes itself, judging it by entry
 * lists, extracted bytes, return codes and callbacks. The usual path is to prepare options, name
 * the archive with SetFileName, which settles its kind and lists what is there, then run an
 * operation and read the control again. Callbacks are set before the step they watch, and they
 * capture local variables by reference. Tests of the watcher and of background work wait through
 * QTest, which keeps the Qt event loop turning while results come in.
 */
#include "DriverTestFiles.h"
#include "archivedriver/ArchiveCtrls.h"
#include "archivedriver/ArchiveNotifyThread.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

TEST(ArchiveControl, ListsAndExtractsTheRealArchives) {
  const struct {
    const char* fixture;
    TArchiveType type;
    // A lower bound, not an exact number: the check is EXPECT_GE.
    int count;
    // nullptr takes the first name the control lists; a null content means only that the extracted
    // file must exist.
    const char* entry;
    const char* content;
  } cases[] = {
      {"lzh_lhasa_explzh_h2_subdir.lzh", atLha, 1, "subdir/subdir2/hello.txt", "hello world\n"},
      {"zip_la_basic_dir_deflate.zip", atZip, 2, "file1", nullptr},
      // The cabinet keeps its own separator in the entry names.
      {"cab_la_mszip.cab", atCab, 4, "dir1\\file1", nullptr},
      {"tar_la_compat_gzip_1.tgz", atTar, 5, "d1/f1", nullptr},
      {"tar_la_extract.tar.bz2", atTar, 2, "file2", nullptr},
      {"arj_sc_method4.arj", atArj, 1, nullptr, nullptr},
      {"rar4_la_basic.rar", atRar, 2, "testdir/test.txt", nullptr},
      {"rar5_la_multiple_files.rar", atRar, 4, "test3.bin", nullptr},
  };
  for (const auto& c : cases) {
    ScratchArchive archive(QString::fromLatin1(c.fixture));
    TArchiveControl control;
    control.SetFileName(archive.path());
    EXPECT_EQ(control.ArchiveType(), c.type) << c.fixture;
    EXPECT_GE(control.Count(), c.count) << c.fixture;
    const QStringList names = EntryNames(control);
    // Folder entries must not show up in the list, and a trailing slash would give one away.
    for (const QString& name : names)
      EXPECT_FALSE(name.endsWith(QLatin1Char('/'))) << c.fixture << " " << name.toStdString();
    // value(0) gives an empty string for an empty list, so the ASSERT below reports the failure
    // instead of an index running out of range.
    const QString entry = c.entry ? QString::fromLatin1(c.entry) : names.value(0);
    ASSERT_TRUE(names.contains(entry)) << c.fixture << ": " << names.join(QLatin1Char(',')).toStdString();
    const QString destination = archive.file(QStringLiteral("out"));
    // The destination has to exist beforehand; extracting into a missing folder returns 2, as
    // OperationsRefusedByKind checks.
    QDir().mkpath(destination);
    control.SetExtractOptions({eoIncludeDir, eoOverWrite, eoIncludeHidden}, true);
    EXPECT_TRUE(control.CanExtract());
    EXPECT_EQ(control.ExtractFiles(destination, QStringList{entry}), 0) << c.fixture;
    // The list keeps "dir1\file1", but on disk the file is out/dir1/file1. replace() changes its
    // string in place, hence the copy of the const entry.
    const QString extracted =
        destination + QLatin1Char('/') + QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(extracted).isFile()) << c.fixture;
    if (c.content) {
      EXPECT_EQ(ReadBytes(extracted), QByteArray(c.content));
    }
  }
}

TEST(ArchiveControl, AttributesAndTimesOfTheEntries) {
  ScratchArchive archive(QStringLiteral("zip_la_basic_dir_deflate.zip"));
  TArchiveControl control;
  control.SetFileName(archive.path());
  ASSERT_GE(control.Count(), 1);
  const TArchiveItem* item = control.Items(0);
  EXPECT_EQ(item->DateTime().date().year(), 2007);
  EXPECT_EQ(item->Attributes() & ARC_ATTRIBUTE_DIRECTORY, 0);
  // Both neighbours of the valid range 0 to Count() - 1 answer nullptr, so a caller can test the
  // pointer instead of the index.
  EXPECT_EQ(control.Items(-1), nullptr);
  EXPECT_EQ(control.Items(control.Count()), nullptr);
}

TEST(ArchiveControl, KindByExtensionAndByCheck) {
  // Here only the name counts, and its case is ignored. Compressed single-file endings such as .gz
  // and .bz2 belong to TAR, .exe says nothing about the kind, and in "d.zip/a" the folder's ending
  // must not be taken for the file's.
  const struct {
    const char* name;
    TArchiveType type;
  } byExt[] = {{"a.lzh", atLha}, {"a.CAB", atCab},  {"a.tar", atTar}, {"a.taz", atTar}, {"a.gz", atTar},
               {"a.z", atTar},   {"a.tgz", atTar},  {"a.bz2", atTar}, {"a.arj", atArj}, {"a.rar", atRar},
               {"A.ZIP", atZip}, {"a.exe", atNone}, {"a", atNone},    {"", atNone},     {"d.zip/a", atNone}};
  for (const auto& c : byExt)
    EXPECT_EQ(TArchiveControl::ArchiveTypeByExt(QString::fromLatin1(c.name)), c.type) << c.name;

  // CheckArchiveType also reads the file. An .exe takes the kind of its contents, so a cabinet
  // named setup.exe is atCab, whereas another archive ending must agree with the contents: a ZIP
  // named wrong.lzh is atNone, not atZip.
  const struct {
    const char* fixture;
    const char* name;
    TArchiveType type;
  } checked[] = {
      {"cab_la_mszip.cab", "setup.exe", atCab},     {"zip_la_basic_dir_deflate.zip", "self.EXE", atZip},
      {"lzh_la_header1_lh5.lzh", "lha.exe", atLha}, {"zip_la_basic_dir_deflate.zip", "wrong.lzh", atNone},
      {"rar4_la_basic.rar", "plain.cab", atNone},
  };
  for (const auto& c : checked) {
    ScratchArchive archive(QString::fromLatin1(c.fixture), QString::fromLatin1(c.name));
    TArchiveControl control;
    EXPECT_EQ(control.CheckArchiveType(archive.path()), c.type) << c.name;
  }
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("tool.exe")), "#!/bin/sh\necho not an archive\n");
  TArchiveControl control;
  EXPECT_EQ(control.CheckArchiveType(dir.filePath(QStringLiteral("tool.exe"))), atNone);
  QString refused;
  control.OnInvalid = [&](TArchiveControl*, const QString& name) { refused = name; };
  // A refused file is reported with its full path and leaves the control without a file name.
  control.SetFileName(dir.filePath(QStringLiteral("tool.exe")));
  EXPECT_EQ(refused, dir.filePath(QStringLiteral("tool.exe")));
  EXPECT_TRUE(control.FileName().isEmpty());
}

TEST(ArchiveControl, NamesOfNewArchives) {
  QTemporaryDir dir;
  const QString base = dir.path() + QLatin1Char('/');
  // None of these files exists, so the name and the options alone decide. No ending, or an unknown
  // one, means LZH, and if LZH is not supported the name is refused instead of passing to another
  // kind. For TAR the ending follows the compression: "new.tar" with ctGZip becomes "new.tgz",
  // while "new.gz" already fits and stays, as does the upper case of "new.BZ2".
  const struct {
    const char* name;
    TSupportArchives support;
    TTarCompressType tar;
    const char* archiveName;  // nullptr: refused
    TArchiveType type;
  } cases[] = {
      {"new", AllSupportArchives, ctGZip, "new.lzh", atLha},
      {"new.txt", AllSupportArchives, ctGZip, "new.lzh", atLha},
      {"new", {atZip}, ctGZip, nullptr, atNone},
      {"new.zip", {atLha}, ctGZip, nullptr, atNone},
      {"new.rar", AllSupportArchives, ctGZip, nullptr, atNone},
      {"new.arj", AllSupportArchives, ctGZip, nullptr, atNone},
      {"new.gz", AllSupportArchives, ctGZip, "new.gz", atTar},
      {"new.tar", AllSupportArchives, ctGZip, "new.tgz", atTar},
      {"new.tgz", AllSupportArchives, ctTar, "new.tar", atTar},
      {"new.tar", AllSupportArchives, ctBZip2, "new.bz2", atTar},
      {"new.BZ2", AllSupportArchives, ctBZip2, "new.BZ2", atTar},
      {"new.cab", AllSupportArchives, ctGZip, "new.cab", atCab},
  };
  for (const auto& c : cases) {
    TArchiveControl control;
    // Must be set before SetFileName, which uses it to decide whether to refuse the name.
    control.SupportArchives = c.support;
    control.TarOptions().CompressType = c.tar;
    bool invalid = false;
    control.OnInvalid = [&](TArchiveControl*, const QString&) { invalid = true; };
    control.SetFileName(base + QString::fromLatin1(c.name));
    EXPECT_EQ(invalid, c.archiveName == nullptr) << c.name;
    EXPECT_EQ(control.ArchiveType(), c.type) << c.name;
    if (c.archiveName) {
      EXPECT_EQ(control.ArchiveName(), base + QString::fromLatin1(c.archiveName)) << c.name;
    }
  }
}

TEST(ArchiveControl, PastTwoHundredFortyNamesTheListGoesThroughTheResponseFile) {
  // The two sides of the limit: 240 names still go without the file, 241 need it.
  for (int n : {240, 241}) {
    // Each round gets its own home, because a Response.txt found there is the evidence for how the
    // names were passed.
    TestSupport::TempHome home;
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < n; ++i) {
      // For i = 7 this gives f007 "q".txt. The blank and the quotes make the name fail unless it
      // is quoted properly on its way to the module.
      names << QStringLiteral("f%1 \"q\".txt").arg(i, 3, 10, QLatin1Char('0'));
      WriteText(dir.filePath(QStringLiteral("src/") + names.last()), QByteArray::number(i));
    }
    TArchiveControl control;
    control.SetFileName(dir.filePath(QStringLiteral("big.zip")));
    ASSERT_TRUE(control.CanCompress());
    EXPECT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")), names), 0) << n;
    EXPECT_EQ(control.Count(), n);
    const QString response = home.file(QStringLiteral("Response.txt"));
    EXPECT_EQ(QFileInfo::exists(response), n > 240) << n;
    if (n > 240) {
      const QList<QByteArray> lines = ReadBytes(response).split('\n');
      // Each name is wrapped in quotes, and quotes inside it are doubled. Lines end in CR LF, so
      // splitting at LF leaves the CR on the piece.
      EXPECT_EQ(lines.value(0), QByteArray("\"f000 \"\"q\"\".txt\"\r"));
      // The last line is terminated too, so the split yields one empty piece at the end: 241 names
      // give 242 pieces.
      EXPECT_EQ(lines.size(), n + 1);
    }
  }
}

TEST(ArchiveControl, AddAndDeleteKeepTheArchiveReadableByOtherArchivers) {
  // The checkers are separate programs started by name, so unzip and lha must be installed where
  // the test runs.
  const struct {
    const char* name;
    const char* checker;
    QStringList arguments;
  } cases[] = {
      {"made.zip", "unzip", {QStringLiteral("-tq")}},
      {"made.lzh", "lha", {QStringLiteral("t")}},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    WriteText(dir.filePath(QStringLiteral("src/a.txt")), "alpha\n");
    WriteText(dir.filePath(QStringLiteral("src/sub/b.txt")), "beta\n");
    WriteText(dir.filePath(QStringLiteral("src/c.txt")), "gamma\n");
    TArchiveControl control;
    const QString archive = dir.filePath(QString::fromLatin1(c.name));
    control.SetFileName(archive);
    // Starts at -1 so that a 0 afterwards proves OnEnd was called and reported success.
    int ended = -1;
    control.OnEnd = [&](TArchiveControl*, TArcOperation, int code) { ended = code; };
    ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")),
                               {QStringLiteral("a.txt"), QStringLiteral("sub/b.txt"), QStringLiteral("c.txt")}),
              0)
        << c.name;
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(EntryNames(control).size(), 3) << EntryNames(control).join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(control.CanDelete());
    EXPECT_EQ(control.DeleteFiles({QStringLiteral("c.txt")}), 0) << c.name;
    QStringList names = EntryNames(control);
    // Sorted because the order of the entries in the archive is not what is being checked.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")})) << c.name;
    QProcess check;
    check.setWorkingDirectory(dir.path());
    // Runs after both the add and the delete, so the other program judges the archive as the last
    // rewrite left it. For the first case the command is unzip -tq followed by the archive's path.
    check.start(QString::fromLatin1(c.checker), QStringList(c.arguments) << archive);
    ASSERT_TRUE(check.waitForFinished(20000));
    EXPECT_EQ(check.exitCode(), 0) << c.name << check.readAllStandardOutput().toStdString()
                                   << check.readAllStandardError().toStdString();
  }
}

TEST(ArchiveControl, OperationsRefusedByKind) {
  ScratchArchive rar(QStringLiteral("rar4_la_basic.rar"));
  TArchiveControl control;
  control.SetFileName(rar.path());
  ASSERT_EQ(control.ArchiveType(), atRar);
  EXPECT_FALSE(control.CanCompress());
  EXPECT_FALSE(control.CanDelete());
  // Code 3 means the kind cannot do this at all. Code 2, as for the missing folder below, means
  // the kind can do it but this request failed.
  EXPECT_EQ(control.DeleteFiles({QStringLiteral("test.txt")}), 3);
  EXPECT_EQ(control.AddFiles(rar.folder(), {QStringLiteral("x")}), 3);
  EXPECT_EQ(control.MakeSfx(rar.folder()), 3);
  EXPECT_EQ(control.ExtractFiles(rar.file(QStringLiteral("missing")), QStringList{QStringLiteral("test.txt")}), 2);

  ScratchArchive cab(QStringLiteral("cab_la_mszip.cab"));
  // The same control moves on to another archive; its kind and what it allows must follow.
  control.SetFileName(cab.path());
  EXPECT_FALSE(control.CanCompress());  // a cabinet is only written anew
  // Gives 2 and not 3: cabinets can be written, but not added to once they exist.
  EXPECT_EQ(control.AddFiles(cab.folder(), {QStringLiteral("x")}), 2);
}

TEST(ArchiveControl, EveryOptionSetGivesSwitchesTheModulesAccept) {
  // Extraction with every option set of every kind, silent or not.
  const char* fixtures[] = {"lzh_la_header1_lh5.lzh", "cab_la_mszip.cab",  "tar_la_compat_gzip_1.tgz",
                            "arj_sc_method4.arj",     "rar4_la_basic.rar", "zip_la_unzip_test_basic.zip"};
  for (const char* fixture : fixtures) {
    for (unsigned bits = 0; bits < 8; ++bits) {
      {
        // Each switch piece appears with and without the silent ones.
        const bool silent = (bits ^ (bits >> 1)) & 1;
        ScratchArchive archive(QString::fromLatin1(fixture));
        TArchiveControl control;
        control.SetFileName(archive.path());
        control.SetExtractOptions(TExtractOptions::FromBits(bits), true);
        control.SilentMode = control.CheckAllPath = silent;
        control.CabOptions().MultiVolume = !silent;
        const QString out = archive.file(QStringLiteral("out"));
        QDir().mkpath(out);
        int code = -1;
        control.OnEnd = [&](TArchiveControl*, TArcOperation, int result) { code = result; };
        // The return value is left aside. What matters here is whether the module rejects the
        // command line, which OnEnd reports as ARC_ERROR_COMMAND.
        control.ExtractFiles(out, QStringList{QStringLiteral("*.*")});
        EXPECT_NE(code, ARC_ERROR_COMMAND) << fixture << " bits " << bits << " silent " << silent;
      }
    }
  }
  // Compression with each method and option set of the kinds that write.
  const struct {
    const char* name;
    // Runs on a control that has no file name yet, so the options are in place before SetFileName
    // settles the new archive.
    std::function<void(TArchiveControl&)> setUp;
  } writers[] = {
      {"a.lzh", [](TArchiveControl& c) { c.LhaOptions().CompressType = ctLh0; }},
      {"a.lzh", [](TArchiveControl& c) { c.LhaOptions().CompressType = ctLh1; }},
      {"a.lzh", [](TArchiveControl& c) { c.LhaOptions().CompressType = ctLh6; }},
      {"a.lzh",
       [](TArchiveControl& c) {
         c.LhaOptions().CompressType = ctLh7;
         c.LhaOptions().CompressOptions = {coRecurse, coIncludeDir};
         c.LhaOptions().AdjustArcTime = c.LhaOptions().ShortFileName = true;
       }},
      {"a.lzh",
       [](TArchiveControl& c) {
         c.LhaOptions().CompressOptions = {coRecurse};
         c.LhaOptions().FileRecurseMode = true;
       }},
      {"a.cab",
       [](TArchiveControl& c) {
         c.CabOptions().CompressOptions = {coRecurse, coIncludeDir};
       }},
      {"a.cab",
       [](TArchiveControl& c) {
         c.CabOptions().SetCompressType(ctLzx);
         c.CabOptions().ShortFileName = true;
       }},
      {"a.cab", [](TArchiveControl& c) { c.CabOptions().SetCompressType(ctNoCompress); }},
      {"a.cab", [](TArchiveControl& c) { c.CabOptions().MultiVolume = true; }},
      {"a.tgz", [](TArchiveControl& c) { c.TarOptions().GNUTarHeader = true; }},
      {"a.tgz", [](TArchiveControl& c) { c.TarOptions().CompressOptions = {coOverWrite}; }},
      {"a.bz2", [](TArchiveControl& c) { c.TarOptions().CompressType = ctBZip2; }},
      {"a.tar", [](TArchiveControl& c) { c.TarOptions().CompressType = ctTar; }},
      {"a.zip", [](TArchiveControl& c) { c.ZipOptions().CompressOptions = {coRecurse}; }},
      {"a.zip", [](TArchiveControl& c) { c.ZipOptions().SetCompressLevel(0); }},
      {"a.zip", [](TArchiveControl& c) { c.ZipOptions().SetCompressLevel(9); }},
  };
  for (const auto& w : writers) {
    for (bool silent : {false, true}) {
      // A new folder for each run, so AddFiles creates the archive each time. A leftover a.cab
      // would make the silent round fail, since an existing cabinet takes no more files.
      QTemporaryDir dir;
      WriteText(dir.filePath(QStringLiteral("src/one.txt")), "one\n");
      WriteText(dir.filePath(QStringLiteral("src/d/two.txt")), "two\n");
      TArchiveControl control;
      w.setUp(control);
      control.SilentMode = silent;
      control.SetFileName(dir.filePath(QString::fromLatin1(w.name)));
      int code = -1;
      control.OnEnd = [&](TArchiveControl*, TArcOperation, int result) { code = result; };
      EXPECT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")), {QStringLiteral("one.txt"), QStringLiteral("d")}),
                0)
          << w.name << " " << control.LhaOptions().GetSwitch(cmCompress).toStdString()
          << control.CabOptions().GetSwitch(cmCompress).toStdString() << " code " << code;
      // Only one.txt is certain to be stored. Some option sets leave out coRecurse, so the file
      // inside folder d is not counted on.
      EXPECT_GE(control.Count(), 1) << w.name;
    }
  }
  // Self-extracting and deleting with the switches of every style (the
  // LZH options choose among them).
  for (const char* name : {"s.lzh", "s.cab", "s.zip"}) {
    const bool lzh = QByteArray(name) == "s.lzh";
    // Walks the styles from stDosSfx to stWinSfx32M for LZH, which relies on their values being
    // consecutive. For the other kinds start and end are equal, so the loop runs once.
    for (int style = lzh ? stDosSfx : stWinSfx32M; style <= stWinSfx32M; ++style) {
      for (bool dialog : {false, true}) {
        QTemporaryDir dir;
        WriteText(dir.filePath(QStringLiteral("src/one.txt")), "one\n");
        WriteText(dir.filePath(QStringLiteral("src/two.txt")), "two\n");
        TArchiveControl control;
        control.LhaOptions().SfxType = TLhaSfxType(style);
        control.LhaOptions().SfxDialog = dialog;
        // Tied to the dialog flag, so this switch is tried both ways without a further loop.
        control.LhaOptions().AdjustArcTime = dialog;
        control.SetFileName(dir.filePath(QString::fromLatin1(name)));
        ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")),
                                   {QStringLiteral("one.txt"), QStringLiteral("two.txt")}),
                  0)
            << name;
        int code = -1;
        control.OnEnd = [&](TArchiveControl*, TArcOperation, int result) { code = result; };
        // Kinds that cannot delete skip this step and go on to the self-extractor with both files
        // still inside.
        if (control.CanDelete()) {
          EXPECT_EQ(control.DeleteFiles({QStringLiteral("two.txt")}), 0) << name << " dialog " << dialog;
          EXPECT_NE(code, ARC_ERROR_COMMAND);
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        control.MakeSfx(out);
        EXPECT_NE(code, ARC_ERROR_COMMAND) << name << " style " << style << " dialog " << dialog;
      }
    }
  }
}

TEST(ArchiveControl, ProgressReportsCountTheFilesAndCancelStops) {
  for (const char* fixture : {"lzh_lhasa_explzh_h2_subdir.lzh", "zip_la_unzip_test_basic.zip"}) {
    ScratchArchive archive(QString::fromLatin1(fixture));
    TArchiveControl control;
    control.SetFileName(archive.path());
    const QString out = archive.file(QStringLiteral("out"));
    QDir().mkpath(out);
    QList<int> counters;
    // With -1 as the start, the comparison with Count() fails if OnExtract never ran.
    int total = -1;
    control.OnExtract = [&](TArchiveControl*, const QString&, int counter, int all, int, bool&) {
      counters << counter;
      total = all;
    };
    EXPECT_EQ(control.ExtractFiles(out, QStringList{QStringLiteral("*.*")}), 0) << fixture;
    // The total counts what the pattern matches, folder entries included.
    EXPECT_GE(total, control.Count()) << fixture;
    ASSERT_FALSE(counters.isEmpty()) << fixture;
    // The counter ends at the number of listed files, even where the total is higher.
    EXPECT_EQ(counters.last(), control.Count()) << fixture;
    EXPECT_FALSE(control.SilentMode);

    // Starts the cancelled run from an empty folder, so it does not meet the files of the first
    // extraction.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    // cancel is passed by reference, so setting it in the first report stops the run. The caller
    // then gets 2, the code for a failed operation.
    control.OnExtract = [&](TArchiveControl*, const QString&, int, int, int, bool& cancel) { cancel = true; };
    EXPECT_EQ(control.ExtractFiles(out, QStringList{QStringLiteral("*.*")}), 2) << fixture;
  }
}

TEST(ArchiveControl, WatcherReportsOnceAfterQuietAndEmptiesTheListWhenTheArchiveGoes) {
  ScratchArchive archive(QStringLiteral("zip_la_basic_dir_deflate.zip"));
  const QByteArray original = ReadBytes(archive.path());
  TArchiveControl control;
  // Longer than the 100 ms between the writes below, so each write falls within the quiet time of
  // the one before.
  control.Notifier()->SetQuietTime(400);
  control.SetFileName(archive.path());
  const int listed = control.Count();
  ASSERT_GT(listed, 0);
  int notifications = 0;
  control.OnNotification = [&](TArchiveControl*) { ++notifications; };
  for (int i = 0; i < 3; ++i) {
    // One, two and then three zero bytes follow the original contents, so the size differs at each
    // write while the entries stay readable and Count() keeps its value.
    WriteText(archive.path(), original + QByteArray(i + 1, '\0'));
    QTest::qWait(100);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return notifications > 0; }, 3000));
  // Waits past another whole quiet time, in which a second report would show up.
  QTest::qWait(600);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(control.Count(), listed);

  int changes = 0;
  control.OnChange = [&](TArchiveControl*) { ++changes; };
  QFile::remove(archive.path());
  EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 3000));
  EXPECT_EQ(control.Count(), 0);
  // The removal counts as one more outside change: one report for the three writes, one for the
  // file going.
  EXPECT_EQ(notifications, 2);
}

TEST(ArchiveControl, OwnOperationsAreNotReportedAsOutsideChanges) {
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("src/a.txt")), "a");
  TArchiveControl control;
  control.Notifier()->SetQuietTime(200);
  control.SetFileName(dir.filePath(QStringLiteral("own.zip")));
  int notifications = 0;
  control.OnNotification = [&](TArchiveControl*) { ++notifications; };
  ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")), {QStringLiteral("a.txt")}), 0);
  // The first call creates the archive, the second rewrites an existing one. Neither may come back
  // as a change made from outside.
  ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")), {QStringLiteral("a.txt")}), 0);
  // Three times the quiet time, so a report that was only delayed would have arrived.
  QTest::qWait(600);
  EXPECT_EQ(notifications, 0);
  // Keeping quiet must not come from having stopped: the watcher still follows the archive.
  EXPECT_EQ(control.Notifier()->FileName(), dir.filePath(QStringLiteral("own.zip")));
}

TEST(ArchiveControl, SelfExtractingArchives) {
  // TAR: the stub followed by the archive's bytes, in the destination.
  ScratchArchive tar(QStringLiteral("tar_la_gtar_1.tar"), QStringLiteral("plain.tar"));
  TArchiveControl control;
  control.SetFileName(tar.path());
  ASSERT_EQ(control.ArchiveType(), atTar);
  ASSERT_TRUE(control.CanMakeSfx());
  const QString out = tar.file(QStringLiteral("out"));
  QDir().mkpath(out);
  EXPECT_EQ(control.MakeSfx(tar.file(QStringLiteral("missing"))), 2);
  ASSERT_EQ(control.MakeSfx(out), 0);
  const QByteArray stub = ReadBytes(TestSupport::BuildPath(QStringLiteral("lib/kivo/sfx/kmtarsef.exe")));
  // With an empty stub the comparison below would accept a mere copy of the archive.
  ASSERT_FALSE(stub.isEmpty());
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/plain.exe")), stub + ReadBytes(tar.path()));
  EXPECT_TRUE(QFileInfo(out + QStringLiteral("/plain.exe")).isExecutable());

  // ZIP: converted in place; the control follows the new name.
  ScratchArchive zip(QStringLiteral("zip_la_unzip_test_basic.zip"));
  control.SetFileName(zip.path());
  const int entries = control.Count();
  // An empty destination means the archive's own place. Its ending becomes .exe, so the control
  // and its watcher must both move to the new name, with the entries still readable behind the
  // program code.
  ASSERT_EQ(control.MakeSfx(QString()), 0);
  EXPECT_TRUE(control.FileName().endsWith(QStringLiteral(".exe")));
  EXPECT_EQ(control.Count(), entries);
  EXPECT_EQ(control.Notifier()->FileName(), control.FileName());

  // LZH and CAB: the module writes the program into the destination.
  for (const char* fixture : {"lzh_la_header1_lh5.lzh", "cab_la_mszip.cab"}) {
    ScratchArchive archive(QString::fromLatin1(fixture));
    control.SetFileName(archive.path());
    const QString folder = archive.file(QStringLiteral("sfx"));
    QDir().mkpath(folder);
    QByteArray log;
    control.OnLog = [&](TArchiveControl*, const QByteArray& text, int) { log = text; };
    EXPECT_EQ(control.MakeSfx(folder), 0) << fixture << " " << log.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << fixture;
    // The callback refers to log, which ends with this pass of the loop while the control lives
    // on, so it has to be taken off here.
    control.OnLog = nullptr;
  }
}

TEST(ArchiveControl, DamagedArchivesListWhatCanBeReadAndFailCleanly) {
  const char* fixtures[] = {"lzh_lhasa_truncated.lzh",
                            "lzh_lhasa_badterm.lzh",
                            "rar5_la_truncated_huff.rar",
                            "rar4_la_noeof.rar",
                            "zip_la_malformed1.zip",
                            "zip_la_invalid_traditional_eocd.zip",
                            "cab_mspack_partial_shortfile1.cab",
                            "cab_mspack_bad_signature.cab",
                            "tar_la_V_negative_size.tar"};
  // Which of the damaged files are still taken for archives is left open; the count is checked
  // after the loop.
  int accepted = 0;
  for (const char* fixture : fixtures) {
    ScratchArchive archive(QString::fromLatin1(fixture));
    TArchiveControl control;
    control.SetFileName(archive.path());
    if (control.ArchiveType() == atNone)
      continue;  // refused as no archive: nothing listed
    ++accepted;
    const QString out = archive.file(QStringLiteral("out"));
    QDir().mkpath(out);
    const int result = control.ExtractFiles(out, QStringList{QStringLiteral("*.*")});
    // Damage may cost some files or the whole extraction, but it has to end in one of the two
    // ordinary codes.
    EXPECT_TRUE(result == 0 || result == 2) << fixture;
  }
  // Keeps the test from passing merely because everything was refused.
  EXPECT_GE(accepted, 4);
}

TEST(ArchiveControl, OperationsOnAWorkerReportProgressAndReadTheEntriesAgain) {
  QTemporaryDir dir;
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    WriteText(dir.filePath(QStringLiteral("src/") + QLatin1String(name)), name);
  TArchiveControl control;
  control.SetFileName(dir.filePath(QStringLiteral("work.lzh")));
  int progress = 0, listed = 0;
  QList<int> finished;
  // Counts only the reports that carry at least one item, so an empty report does not pass for
  // progress.
  control.OnProgress = [&](TArchiveControl*, const Job::Progress& p) { progress += p.items > 0 ? 1 : 0; };
  control.OnFinished = [&](TArchiveControl*, TArcOperation, int result) { finished << result; };
  control.OnListed = [&](TArchiveControl*, const TArchiveControl::TListOutcome&) { ++listed; };
  // Waits for one operation to end and for the listing after it, since Count() and the names are
  // read right afterwards. The size is noted before the event loop turns, so the result of an
  // earlier operation is not mistaken for this one. It is true only if that result is 0.
  auto finish = [&](int started) {
    EXPECT_EQ(started, TArchiveControl::arSuccess);
    const qsizetype before = finished.size();
    return QTest::qWaitFor([&] { return finished.size() > before && !control.IsListing(); }, 5000) &&
           finished.last() == 0;
  };

  ASSERT_TRUE(
      finish(control.AddInBackground(dir.filePath(QStringLiteral("src")),
                                     {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")})));
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(control.Count(), 3);
  EXPECT_EQ(control.AddInBackground(dir.path(), {}), TArchiveControl::arSuccess);
  // The add with no names still occupies the control, and no event loop turn lies between the two
  // calls, so the delete is turned away and a.txt stays in the archive.
  EXPECT_EQ(control.DeleteInBackground({QStringLiteral("a.txt")}), TArchiveControl::arBusy);  // one at a time
  // Both the operation and its listing must be over before the next one is started.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !control.OperationRunning() && !control.IsListing(); }, 5000));

  const QString out = dir.filePath(QStringLiteral("out"));
  QDir().mkpath(out);
  // Reset so that the check below counts the reports of the extraction alone.
  progress = 0;
  ASSERT_TRUE(finish(control.ExtractInBackground(out, {QStringLiteral("*.*")})));
  EXPECT_GT(progress, 0);
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/b.txt")), QByteArray("b.txt"));

  // The same request that was refused as busy goes through now that the control is idle.
  ASSERT_TRUE(finish(control.DeleteInBackground({QStringLiteral("a.txt")})));
  EXPECT_EQ(EntryNames(control), (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
}
