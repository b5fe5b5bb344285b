// The progress callback: the states a command reports, the running flag
// while it works, and cancelling (nonzero cancels for the unzip module,
// zero for the others).

#include <gtest/gtest.h>

#include <cstring>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

// Watches what modules report while a command runs. Register hands the module a window value and
// the plain function Callback; each report during Command is then copied into the recorder that
// gRecorder points to, and the recorder's answer goes back to the module. SetUp must set that
// pointer before anything can call back, and tests unregister before TearDown clears it. Tests set
// the answers first, run a command, then compare the recorded states with the result code and the
// files left on disk.
std::string Fixture(const std::string& name) {
  return TestSupport::Fixture(QString::fromStdString("archives/" + name)).toStdString();
}

// One report. The names are copied into strings, so they can be read after the module's own
// structure is gone. The running flag is -1 when no GetRunning has been looked up.
struct Call {
  unsigned state;
  std::string source;
  std::string destination;
  uint32_t size;
  uint32_t written;
  int running;
};

// The callback is a plain function, so what it sees goes to one recorder.
struct Recorder {
  std::vector<Call> calls;
  int (*running)() = nullptr;
  // The answer for ordinary calls. 1 means go on for the tar and LZH modules, but the unzip module
  // takes it as cancel.
  int answer = 1;
  // Counted from 0, so -1 never matches and nothing is cancelled.
  int cancelAtCall = -1;  // answer cancelAnswer at this call
  int cancelAnswer = 0;
  HWND window = nullptr;
};
// Callback uses this without a check, so it must be set for as long as a module may call.
Recorder* gRecorder = nullptr;

int Callback(HWND window, unsigned, unsigned state, void* info) {
  auto* progress = static_cast<TArcProgressInfo*>(info);
  gRecorder->window = window;
  gRecorder->calls.push_back({state, progress->szSourceFileName, progress->szDestFileName, progress->dwFileSize,
                              progress->dwWriteSize, gRecorder->running ? gRecorder->running() : -1});
  // The call has already been added, so size minus one is its own index.
  if (static_cast<int>(gRecorder->calls.size()) - 1 == gRecorder->cancelAtCall)
    return gRecorder->cancelAnswer;
  return gRecorder->answer;
}

class ProgressCallback : public ::testing::Test {
protected:
  void SetUp() override { gRecorder = &recorder; }
  void TearDown() override { gRecorder = nullptr; }

  void Register(const ArchiverLibrary& library) {
    auto set = reinterpret_cast<int (*)(HWND, TArcCallback)>(library.Symbol("SetOwnerWindowEx"));
    ASSERT_TRUE(set);
    set(window, Callback);
    // Taken from the same module, so with two modules the flag recorded is that of the one
    // registered last.
    recorder.running = reinterpret_cast<int (*)()>(library.Symbol("GetRunning"));
  }
  void Unregister(const ArchiverLibrary& library) {
    reinterpret_cast<int (*)(HWND)>(library.Symbol("KillOwnerWindowEx"))(window);
  }
  std::vector<unsigned> States() const {
    std::vector<unsigned> states;
    for (const auto& c : recorder.calls)
      states.push_back(c.state);
    return states;
  }

  Recorder recorder;
  // An invented handle; the tests only compare it with the one the callback receives.
  HWND window = reinterpret_cast<HWND>(0x4242);
  ArchiveTestFiles files;
};

TEST_F(ProgressCallback, ExtractionReportsBeginProgressAndEndWhileRunning) {
  ArchiverLibrary tar("Tar32", "Tar");
  Register(tar);
  const std::string dest = files.Folder("out");
  ASSERT_EQ(tar.Command("--use-directory=1 -x -f " + Q(Fixture("tar_la_extract.tar.gz")) + Q(dest)), 0);
  // Begin, progress and end for each of the two files. They are small enough for a single progress
  // report, which is why size and bytes written are both 19 below.
  EXPECT_EQ(States(), (std::vector<unsigned>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(recorder.calls[0].source, "file1");
  EXPECT_EQ(recorder.calls[0].destination, dest + "file1");
  EXPECT_EQ(recorder.calls[1].size, 19u);
  EXPECT_EQ(recorder.calls[1].written, 19u);
  EXPECT_EQ(recorder.window, window);
  for (const auto& c : recorder.calls)
    EXPECT_EQ(c.running, 1);
  auto running = reinterpret_cast<int (*)()>(tar.Symbol("GetRunning"));
  // The flag was 1 inside every call and must be back at 0 once the command has returned.
  EXPECT_EQ(running(), 0);

  Unregister(tar);
  // Cleared first, so anything found after the second run would have come from a module that is no
  // longer registered.
  recorder.calls.clear();
  ASSERT_EQ(tar.Command("--use-directory=1 -x -f " + Q(Fixture("tar_la_extract.tar.gz")) + Q(dest)), 0);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ProgressCallback, ZeroCancelsExceptForTheUnzipModuleWhereNonzeroDoes) {
  ArchiverLibrary tar("Tar32", "Tar");
  Register(tar);
  // Cancels at the very first report, the start of the first file, so not even an empty file may
  // exist afterwards.
  recorder.cancelAtCall = 0;
  const std::string first = files.Folder("tar");
  EXPECT_EQ(tar.Command("--use-directory=1 -x -f " + Q(Fixture("tar_la_extract.tar.gz")) + Q(first)),
            ARC_ERROR_CANCELLED);
  EXPECT_TRUE(Tree(first).empty());
  Unregister(tar);

  ArchiverLibrary unzip("Unzip32", "UnZip");
  Register(unzip);
  // The call index is counted from the size of this list, so it has to start empty for the index
  // below to hold.
  recorder.calls.clear();
  recorder.answer = 0;  // go on
  // Calls 0, 1 and 2 belong to the first file, so 3 is the next one's start.
  recorder.cancelAtCall = 3;
  recorder.cancelAnswer = 1;  // cancel, at the second file's start
  const std::string second = files.Folder("zip");
  EXPECT_EQ(unzip.Command("-x -C -o " + Q(Fixture("zip_la_unzip_test_basic.zip")) + Q(second)), ARC_ERROR_CANCELLED);
  // Cancelling does not undo finished work: the first file stays.
  EXPECT_EQ(Tree(second), (std::vector<std::string>{"test_basic/", "test_basic/a"}));
  Unregister(unzip);
}

TEST_F(ProgressCallback, CompressionAnnouncesEveryFileFirstAndCancelKeepsTheArchive) {
  ArchiverLibrary lha("Unlha32", "Unlha");
  Register(lha);
  const std::string archive = files.Path("p.lzh");
  ASSERT_EQ(lha.Command("u -jm2 -x1 -gp0 " + Q(archive) + Q(files.src()) + Q("a.txt") + Q("b.dat")), 0);
  // An ASSERT, because the lines below index the list. The exact number is left open, as there may
  // be several progress reports.
  ASSERT_GE(recorder.calls.size(), 4u);
  // State 5 announces a file. Both announcements come before the first state 0, with which the
  // actual packing begins.
  EXPECT_EQ(recorder.calls[0].state, 5u);
  EXPECT_EQ(recorder.calls[1].state, 5u);
  EXPECT_EQ(recorder.calls[1].destination, "b.dat");
  EXPECT_EQ(recorder.calls[2].state, 0u);
  // Only the starts are collected, so the number of reports between them does not matter.
  std::vector<std::string> begun;
  for (const auto& c : recorder.calls)
    if (c.state == 0)
      begun.push_back(c.destination);
  EXPECT_EQ(begun, (std::vector<std::string>{"a.txt", "b.dat"}));

  const std::string before = ReadFile(archive);
  recorder.calls.clear();
  // With a single file, call 0 is its announcement and call 1 its start, so the cancel falls after
  // the command has begun its work.
  recorder.cancelAtCall = 1;
  EXPECT_EQ(lha.Command("u -jm2 -x1 -c1 -gp0 " + Q(archive) + Q(files.src()) + Q("sub/c.txt")), ARC_ERROR_CANCELLED);
  // The old archive must be unchanged to the byte, not just still readable.
  EXPECT_EQ(ReadFile(archive), before);
  Unregister(lha);
}

}  // namespace
