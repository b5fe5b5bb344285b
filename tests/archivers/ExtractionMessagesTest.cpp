// Every extracting module names the entry and the system's cause when a
// write fails (here a file-size limit, as a full disk would), instead of
// calling the data damaged.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"

namespace {

// Files may not grow past 4 KiB while it lives; the write fails with EFBIG.
class SmallFileLimit {
public:
  SmallFileLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return its error to the
    // module.
    previous_ = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, because an unprivileged process could
    // not raise it again in the destructor.
    const struct rlimit small = {4096, saved_.rlim_max};
    ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~SmallFileLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  bool ok() const { return ok_; }

private:
  struct rlimit saved_ {};
  void (*previous_)(int) = nullptr;
  bool ok_ = false;
};

TEST(ExtractionMessages, AFailedWriteNamesTheEntryAndTheCause) {
  ArchiveTestFiles files;
  const std::string source = files.Folder("big");
  WriteFile(source + "big.bin", std::string(100000, 'b'));
  const std::string tar = files.Path("big.tar"), zip = files.Path("big.zip"), arj = files.Path("big.arj");
  // Each tool stores the bare name big.bin, through -C, -j or -e, since the log expected below
  // names the entry without a folder.
  ASSERT_EQ(RunTool("tar", {"-C", source, "-cf", tar, "big.bin"}), 0);
  ASSERT_EQ(RunTool("zip", {"-j", "-q", zip, source + "big.bin"}), 0);
  ASSERT_EQ(RunTool("arj", {"a", "-y", "-e", arj, source + "big.bin"}), 0);
  ArchiverLibrary tar32("Tar32", "Tar"), lha("Unlha32", "Unlha"), cab("cab32", "Cab"), unzip("Unzip32", "UnZip"),
      unarj("Unarj32j", "Unarj");
  const std::string lzh = files.Path("big.lzh"), cabinet = files.Path("big.cab");
  ASSERT_EQ(lha.Command("u -jm2 -gp0 " + Q(lzh) + Q(source) + Q("big.bin")), 0);
  ASSERT_EQ(cab.Command("-a -mz " + Q(cabinet) + Q(source) + Q("big.bin")), 0);
  const struct {
    const ArchiverLibrary* module;
    std::string command;
  } cases[] = {
      {&tar32, "--use-directory=1 -x -f " + Q(tar)},
      {&lha, "e -+ -c1 -jyo " + Q(lzh)},
      {&cab, "-x -o " + Q(cabinet)},
      {&unzip, "-x -o " + Q(zip)},
      {&unarj, "x -+ -jyc " + Q(arj)},
  };
  for (const auto& c : cases) {
    const std::string dest = files.Folder("out" + std::to_string(&c - cases));
    std::string log;
    // Declared outside the block, because the checks run after the limit is gone.
    int result;
    {
      // The limit holds for the whole process, the test's own output included, so it covers just
      // the one command.
      SmallFileLimit limit;
      ASSERT_TRUE(limit.ok());
      result = c.module->Command(c.command + Q(dest), &log);
    }
    EXPECT_EQ(result, ARC_ERROR_WRITE) << c.command;
    // The whole log is compared, so an added message about damaged data would fail as well.
    EXPECT_EQ(log, "cannot write big.bin: File too large\n") << c.command;
    // The first 4096 bytes may have been written; that partial file must be removed.
    EXPECT_TRUE(Tree(dest).empty()) << c.command;
  }
}

}  // namespace
