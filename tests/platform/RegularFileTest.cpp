/*
 * Checks that reading files, directly or as shortcuts, neither blocks nor runs on without limit.
 * HostileFolder sets up FIFOs, links to endless or misreporting system files, and huge sparse
 * files. Each whole-file or shortcut read goes through ReturnsPromptly, which puts it on another
 * thread and gives it five seconds.
 */
#include "platform/RegularFile.h"
#include "platform/ShellLink.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files that claim a size they do not have, never end or never open.
class HostileFolder {
public:
  HostileFolder() {
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here.
    Fifo("fifo.lnk");
    Fifo("fifo.desktop");
    Fifo("fifo.url");
    Link("/dev/zero", "zero.lnk");
    Link("/dev/zero", "zero.desktop");
    Link("/proc/self/pagemap", "pagemap.lnk");
    Link("/proc/self/pagemap", "pagemap.desktop");
    // 3 GiB and 100 GiB in claimed size, though hardly any disk space is used.
    Sparse("sparse.desktop", qint64(3) << 30);
    Sparse("sparse.lnk", qint64(100) << 30);
  }
  QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  QStringList fifos() const { return fifos_; }

private:
  void Fifo(const char* name) {
    fifos_.append(file(name));
    EXPECT_EQ(::mkfifo(QFile::encodeName(file(name)).constData(), 0600), 0);
  }
  void Link(const char* target, const char* name) {
    EXPECT_EQ(::symlink(target, QFile::encodeName(file(name)).constData()), 0);
  }
  void Sparse(const char* name, qint64 size) {
    const int fd = ::open(QFile::encodeName(file(name)).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // A well-formed desktop entry, so sparse.desktop is not refused for its text.
    const QByteArray head = "[Desktop Entry]\nType=Link\nURL=file:///tmp\n";
    EXPECT_EQ(::write(fd, head.constData(), size_t(head.size())), head.size());
    // Extends the file with a hole that reads as zeros.
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  QTemporaryDir dir_;
  QStringList fifos_;
};

// Runs read on a thread; a reader stuck on a FIFO is freed by opening its
// other end, so a failure shows as a failed test rather than a hung one.
bool ReturnsPromptly(const std::function<void()>& read, const QStringList& fifos) {
  // The future's destructor waits for its thread, so leaving early would still hang on a stuck
  // reader; it has to be freed first.
  auto done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
    return true;
  for (const QString& fifo : fifos) {
    // With a reader waiting this open succeeds and releases it, and closing then gives it end of
    // file. Without a reader O_NONBLOCK makes the open fail at once, so trying the whole list is
    // harmless.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  }
  // The callable refers to the caller's variables, so it must have ended before this function
  // returns.
  done.wait();
  return false;
}

TEST(RegularFile, ReadsOnlyRegularFilesAndNeverPastTheCap) {
  HostileFolder folder;
  const struct {
    const char* name;
    RegularFileRead::Result result;
  } cases[] = {
      {"fifo.lnk", RegularFileRead::NotRegular},
      {"zero.lnk", RegularFileRead::NotRegular},
      {"sparse.desktop", RegularFileRead::TooLarge},
      {"pagemap.lnk", RegularFileRead::Read},  // claims 0 bytes and is read as such
  };
  for (const auto& c : cases) {
    RegularFileRead read;
    // The cap is 1 MiB, which the 3 GiB file exceeds.
    EXPECT_TRUE(ReturnsPromptly([&] { read = ReadRegularFile(folder.file(c.name), 1 << 20); }, folder.fifos()))
        << c.name;
    EXPECT_EQ(read.result, c.result) << c.name;
    // Holds for the refused files too: no partly read data is handed out.
    EXPECT_TRUE(read.data.isEmpty()) << c.name;
  }
  // The prefix reader accepts a file of 100 GiB because it takes just the first 16 bytes, exactly
  // the header line with its line break.
  const RegularFileRead head = ReadRegularFilePrefix(folder.file("sparse.lnk"), 16);
  EXPECT_EQ(head.result, RegularFileRead::Read);
  EXPECT_EQ(head.data, "[Desktop Entry]\n");
  EXPECT_EQ(ReadRegularFilePrefix(folder.file("zero.lnk"), 8).result, RegularFileRead::NotRegular);
  EXPECT_EQ(ReadRegularFilePrefix(folder.file("fifo.lnk"), 8).result, RegularFileRead::NotRegular);
}

TEST(ShellLink, HostileLinkFilesAreRefusedWithoutBlockingOrReadingWithoutBound) {
  HostileFolder folder;
  // Whatever the reason for the refusal, Read gives an empty result and the reason is not told
  // apart here.
  for (const char* name : {"fifo.lnk", "fifo.desktop", "fifo.url", "zero.lnk", "zero.desktop", "pagemap.lnk",
                           "pagemap.desktop", "sparse.desktop", "sparse.lnk"}) {
    EXPECT_TRUE(ReturnsPromptly([&] { EXPECT_FALSE(ShellLink::Read(folder.file(name))) << name; }, folder.fifos()))
        << name;
  }
}

}  // namespace
