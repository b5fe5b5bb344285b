/*
 * Tests the binding that loads the archiver modules in four states: modules present, none found,
 * one that faults in a command, and one held by another thread. The tests share the single object
 * from ArchiveApi::Instance(), so those that need another module folder switch it through a scope
 * guard that calls UseBuiltModules() on leaving. Most calls go straight to the binding; a
 * TArchiveControl is used once, to show how an absent module looks one layer up.
 */
#include "DriverTestFiles.h"
#include "archivedriver/ArchiveApi.h"
#include "archivedriver/ArchiveCtrls.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {
// Points the binding at another module folder for one test.
class ModuleFolder {
public:
  explicit ModuleFolder(const QString& folder) { ArchiveApi::Instance().SetModuleDir(folder); }
  ~ModuleFolder() { UseBuiltModules(); }
};
}  // namespace

TEST(ArchiveApi, VersionReportListsTheEightModules) {
  const QStringList report = ArchiveApi::Instance().VersionReport();
  ASSERT_EQ(report.size(), 8);
  for (const QString& v : report)
    EXPECT_EQ(v, QStringLiteral("1.00"));
  EXPECT_EQ(ArchiveApi::DllName(TArchiverDll::UnZip), QStringLiteral("Unzip32.dll"));
  EXPECT_EQ(QString::fromLatin1(ArchiveApi::Prefix(TArchiverDll::UnZip)), QStringLiteral("UnZip"));
}

TEST(ArchiveApi, WithoutModulesEveryCallAnswersItsDefault) {
  QTemporaryDir empty;
  // Declared after the temporary folder, so it is destroyed first and the binding has left that
  // folder before it is deleted.
  ModuleFolder folder(empty.path());
  ArchiveApi& api = ArchiveApi::Instance();
  EXPECT_EQ(api.VersionReport(), QStringList(8, QStringLiteral("[Nothing]")));
  const QString zip = TestSupport::Fixture(QStringLiteral("archives/zip_la_basic_dir_deflate.zip"));
  for (int i = 0; i < 7; ++i) {
    const auto dll = static_cast<TArchiverDll>(i);
    EXPECT_EQ(api.Command(dll, ArchiveApi::ApplicationWindow(), "-x", nullptr, 0), 0x8000) << i;
    EXPECT_EQ(api.CheckArchive(dll, zip, 1), 0);
    EXPECT_EQ(api.GetFileCount(dll, zip), -1);
    EXPECT_EQ(api.OpenArchive(dll, nullptr, zip, 2), 0u);
    EXPECT_EQ(api.FindFirst(dll, 1, "*.*", nullptr), -1);
    EXPECT_EQ(api.GetAttribute(dll, 1), -1);
    EXPECT_EQ(api.GetRunning(dll), 0);
  }
  // The failure value of CloseArchive depends on the module, -1 for one and 0x8000 for the other,
  // so a caller cannot test for a single value.
  EXPECT_EQ(api.CloseArchive(TArchiverDll::Unlha, 1), -1);
  EXPECT_EQ(api.CloseArchive(TArchiverDll::Cab, 1), 0x8000);
  EXPECT_EQ(api.GetArchiveType(TArchiverDll::Tar, zip), 0);

  ScratchArchive archive(QStringLiteral("zip_la_basic_dir_deflate.zip"));
  TArchiveControl control;
  bool invalid = false;
  control.OnInvalid = [&](TArchiveControl*, const QString&) { invalid = true; };
  control.SetFileName(archive.path());
  EXPECT_TRUE(invalid);
  EXPECT_EQ(control.Count(), 0);
}

TEST(ArchiveApi, AModuleFaultingInItsCommandIsUnloadedAndTheProgramGoesOn) {
  ArchiveApi& api = ArchiveApi::Instance();
  {
    ModuleFolder folder(TestSupport::BuildPath(QStringLiteral("tests/faulting-archivers")));
    // The version tells which module answers: 101 comes from this folder, 100 from the built
    // modules after the block.
    EXPECT_EQ(api.GetVersion(TArchiverDll::Unlha), 101);
    EXPECT_TRUE(api.IsLoaded(TArchiverDll::Unlha));
    EXPECT_EQ(api.Command(TArchiverDll::Unlha, ArchiveApi::ApplicationWindow(), "ok", nullptr, 0), 0);
    EXPECT_TRUE(api.IsLoaded(TArchiverDll::Unlha));
    // The "ok" command above returns 0; this one faults. The caller sees 0x8000, the same answer
    // as with no module at all.
    EXPECT_EQ(api.Command(TArchiverDll::Unlha, ArchiveApi::ApplicationWindow(), "x \"a.lzh\"", nullptr, 0), 0x8000);
    EXPECT_FALSE(api.IsLoaded(TArchiverDll::Unlha));
    // Asking for the version loads the module again, so one fault does not shut it out for good.
    EXPECT_EQ(api.GetVersion(TArchiverDll::Unlha), 101);
    EXPECT_TRUE(api.IsLoaded(TArchiverDll::Unlha));
  }
  // Exports found in the module that went are never called again.
  EXPECT_EQ(api.GetVersion(TArchiverDll::Unlha), 100);
}

TEST(ArchiveApi, GuardedCommandsReturnTheModulesLog) {
  ScratchArchive archive(QStringLiteral("tar_la_compat_gzip_1.tgz"));
  char log[256];
  const int result =
      ArchiveApi::Instance().Command(TArchiverDll::Tar, ArchiveApi::ApplicationWindow(),
                                     "--bogus-switch -x -f \"" + archive.path().toUtf8() + "\"", log, sizeof log);
  EXPECT_EQ(result, ARC_ERROR_COMMAND);
  EXPECT_NE(QByteArray(log).indexOf("--bogus-switch"), -1) << log;
}

TEST(ArchiveApi, AModuleBusyOnAWorkerAnswersTheWindowsThreadAtOnce) {
  ScratchArchive archive(QStringLiteral("zip_la_basic_dir_deflate.zip"));
  ArchiveApi& api = ArchiveApi::Instance();
  std::atomic<bool> held{false}, release{false};
  std::thread worker([&] {
    const ArchiveApi::Hold hold(TArchiverDll::UnZip);
    held = true;
    while (!release)
      std::this_thread::yield();
  });
  // Without this wait the checks below could run before the worker has its Hold.
  while (!held)
    std::this_thread::yield();
  EXPECT_EQ(api.GetRunning(TArchiverDll::UnZip), 1);
  // Answers 0 only because of the hold: the same archive passes at the end of the test.
  EXPECT_EQ(api.CheckArchive(TArchiverDll::UnZip, archive.path(), 1), 0);
  EXPECT_EQ(api.Command(TArchiverDll::UnZip, ArchiveApi::ApplicationWindow(), "-l", nullptr, 0), 0x8000);
  // The other modules are not held.
  EXPECT_EQ(api.GetRunning(TArchiverDll::Zip), 0);
  EXPECT_NE(api.CheckArchive(TArchiverDll::Tar, TestSupport::Fixture(QStringLiteral("archives/tar_la_gtar_1.tar")), 1),
            0);
  // Must come before join(), as the worker spins until it sees the flag.
  release = true;
  worker.join();
  EXPECT_EQ(api.GetRunning(TArchiverDll::UnZip), 0);
  EXPECT_NE(api.CheckArchive(TArchiverDll::UnZip, archive.path(), 1), 0);
}
