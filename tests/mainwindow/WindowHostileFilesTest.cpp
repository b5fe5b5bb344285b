/*
 * Opens the main window on files that would block or flood a careless reader: FIFOs, devices, a
 * huge sparse file and a launcher. The window runs in the test's own thread, so a blocking open
 * would stop the test itself; a watchdog thread frees such a reader and records that it had to.
 * The fixture supplies the temporary folders, the responder and the recorded launches. The checks
 * look at focus, status text, launches and the watchdog's flag.
 */
#include "mainwindow/UKivo.h"
#include "WindowFixture.h"

#include "core/Useful_R.h"

#include "platform/Launch.h"
#include "platform/Prompt.h"
#include "platform/shell/ShellListView.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Refuses every question and cancels every dialog, so a prompt that appears can't hold up a test.
class SilentResponder : public PromptResponder {
public:
  void ShowWarning(const QString& text) override { warnings.append(text); }
  bool AskYesNo(const QString&) override { return false; }
  bool InputBox(const QString&, const QString&, QString&) override { return false; }
  bool FileDialog(FileDialogRequest&) override { return false; }
  QStringList warnings;
};

// Frees a reader stuck on one of the FIFOs after a while and remembers that
// it had to, so a window that would hang fails the test instead.
class FifoWatchdog {
public:
  // The thread starts in the initializer list and uses the other members straight away.
  explicit FifoWatchdog(QStringList fifos) : fifos_(std::move(fifos)), thread_([this] { Run(); }) {}
  ~FifoWatchdog() {
    // The thread looks at the flag once per tick, so the join waits for about 50 ms at most in the
    // normal case.
    stop_ = true;
    thread_.join();
  }
  bool released() const { return released_; }

private:
  void Run() {
    for (int tick = 0; !stop_; ++tick) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // The first 200 ticks of 50 ms, about ten seconds, are a grace period in which nothing is
      // touched.
      if (tick < 200)
        continue;
      for (const QString& fifo : fifos_) {
        // Opening a FIFO for writing without blocking fails while nobody has it open for reading.
        // Success therefore means that there is a reader; this open lets a blocked one continue,
        // and the close that follows gives it the end of the file.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          released_ = true;
          ::close(fd);
        }
      }
    }
  }
  QStringList fifos_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> released_{false};
  // Declared last: members are initialized in this order, and the thread must not start before the
  // list and the flags exist.
  std::thread thread_;
};

}  // namespace

class HostileFilesTest : public WindowFixture<SilentResponder> {
protected:
  std::unique_ptr<TFKivo> Open(const QStringList& arguments) {
    std::unique_ptr<TFKivo> window(new TFKivo(arguments));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
  }
};

// Stepping with Down onto files that never end, never open or claim a huge
// size: the pane shows nothing for them and the window keeps answering.
TEST_F(HostileFilesTest, FocusingFifosDevicesAndEndlessFilesNeitherBlocksNorReadsWithoutBound) {
  const QString folder = root;
  // A sound picture whose name sorts first gives a known starting point from which Down reaches
  // the others.
  ASSERT_TRUE(QFile::copy(TestSupport::Fixture(QStringLiteral("png/basn2c08.png")), folder + "/0.png"));
  QStringList fifos;
  for (const char* name : {"fifo.gif", "fifo.lnk", "fifo.png"}) {
    fifos.append(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifos.last()).constData(), 0600), 0);
  }
  for (const auto& [target, name] :
       {std::pair{"/proc/self/pagemap", "pagemap.desktop"}, std::pair{"/proc/self/pagemap", "pagemap.jpg"},
        std::pair{"/dev/zero", "zero.lnk"}})
    ASSERT_EQ(::symlink(target, QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(name)).constData()), 0);
  QFile sparse(folder + "/sparse.desktop");
  ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
  // 3 << 30 is 3221225472 bytes, more than an int holds, hence the qint64. The file is sparse and
  // takes up next to no disk space.
  ASSERT_TRUE(sparse.resize(qint64(3) << 30));
  sparse.close();
  // The list's own sort order, not the order of creation; each Down must land on the next of these
  // names.
  const QStringList order = {"fifo.gif",    "fifo.lnk",       "fifo.png", "pagemap.desktop",
                             "pagemap.jpg", "sparse.desktop", "zero.lnk"};

  // Starts before the window, so that a block during construction is caught too.
  FifoWatchdog watchdog(fifos);
  auto window = Open({folder + "/0.png"});
  ASSERT_TRUE(Shows(window.get(), folder));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile() == folder + "/0.png"; }));
  EXPECT_EQ(window->StatusText(5), QStringLiteral("X:  32 / Y:  32"));
  ShellListView* list = window->ShellListView1;
  for (const QString& name : order) {
    QTest::keyClick(list->CurrentView(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile() == folder + QLatin1Char('/') + name; }))
        << name.toStdString();
    // Nothing is shown; a picture says why instead of its size.
    EXPECT_FALSE(window->StatusText(5).startsWith(QStringLiteral("X:"))) << name.toStdString();
    EXPECT_FALSE(watchdog.released()) << name.toStdString() << " blocked the window";
  }
}

// A "Recent.dat" replaced by a link to /dev/zero aborted the start; a FIFO
// kept the window from appearing.
TEST_F(HostileFilesTest, ARecentFileThatIsNoRegularFileStillLetsTheWindowStart) {
  const QString recent = GetExeDir() + QStringLiteral("Recent.dat");
  for (const bool fifo : {false, true}) {
    // The first round's link, or a file the window saved on closing, would make mkfifo or symlink
    // fail because the name is taken.
    QFile::remove(recent);
    if (fifo)
      ASSERT_EQ(::mkfifo(QFile::encodeName(recent).constData(), 0600), 0);
    else
      ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(recent).constData()), 0);
    FifoWatchdog watchdog({recent});
    auto window = Open({root});
    EXPECT_TRUE(Shows(window.get(), root)) << (fifo ? "FIFO" : "link to /dev/zero");
    EXPECT_FALSE(watchdog.released());
  }
}

// Enter in the window's list takes the same rule as the menu's "開く".
TEST_F(HostileFilesTest, EnterOnADownloadedLauncherAsksAndRunsNothingWhenRefused) {
  const QString launcher = root + "/photos.desktop";
  QFile file(launcher);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Desktop Entry]\nType=Application\nName=Photos\nExec=touch /tmp/pwned\n");
  file.close();
  // Made executable, so the question can't be explained by a missing permission.
  QFile::setPermissions(launcher, QFile::permissions(launcher) | QFileDevice::ExeOwner);
  // Records the question and says no. The expected text uses the Name entry, "Photos", not the
  // file name.
  struct Asking : SilentResponder {
    bool AskYesNo(const QString& text) override {
      questions.append(text);
      return false;
    }
    QStringList questions;
  } asking;
  Prompt::SetResponder(&asking);
  auto window = Open({launcher});
  ASSERT_TRUE(Shows(window.get(), root));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile() == launcher; }));
  QTest::keyClick(window->ShellListView1->CurrentView(), Qt::Key_Return);
  ASSERT_EQ(asking.questions.size(), 1);
  EXPECT_TRUE(asking.questions.first().startsWith(QStringLiteral("「Photos」を実行しますか？")));
  EXPECT_TRUE(launches.isEmpty());
  // The local responder is about to go, so the fixture's is put back.
  Prompt::SetResponder(&responder);
}

// A FIFO named on the command line opened the desktop instead of its folder.
TEST_F(HostileFilesTest, AFifoOnTheCommandLineOpensItsFolderFocusedWithoutReadingIt) {
  const QString fifo = root + "/pipe.txt";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  FifoWatchdog watchdog({fifo});
  // The folder has to be worked out from the path alone, since reading the FIFO would block; the
  // watchdog confirms that nobody did.
  auto window = Open({fifo});
  EXPECT_TRUE(Shows(window.get(), root));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->FocusedFile() == fifo; }));
  EXPECT_FALSE(watchdog.released());
}
