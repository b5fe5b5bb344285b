/*
 * Finds fixtures and built programs from paths set at compile time, runs tools, and lends tests an
 * environment that is undone afterwards. TempHome and SmallDisk make their change in the
 * constructor and take it back in the destructor. On a SmallDisk, Fill uses up the space and Free
 * gives it back.
 */
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

QString Fixture(const QString& relative) {
  return QDir::cleanPath(QStringLiteral(KIVO_FIXTURES_DIR) + QLatin1Char('/') + relative);
}

QString BuildPath(const QString& relative) {
  return QDir::cleanPath(QStringLiteral(KIVO_BINARY_DIR) + QLatin1Char('/') + relative);
}

int RunTool(const QString& program, const QStringList& arguments, const QString& folder, QByteArray* output,
            const QProcessEnvironment& extra) {
  QProcess process;
  if (!folder.isEmpty())
    process.setWorkingDirectory(folder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(extra);
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(10000))
    return -1;
  // A tool that reads its standard input gets end of file instead of waiting for the time limit.
  process.closeWriteChannel();
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(5000);
    return -1;
  }
  if (output)
    *output = process.readAll();
  // A crash also counts as -1.
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The old value is read in the initialiser list, before the body overwrites it.
TempHome::TempHome() : previous_(qgetenv("KIVO_HOME")) { qputenv("KIVO_HOME", dir_.path().toUtf8()); }

TempHome::~TempHome() { qputenv("KIVO_HOME", previous_); }

SmallDisk::SmallDisk(int kilobytes) {
  const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
  if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0)
    mounted_ = true;
  else
    reason_ = QStringLiteral("cannot mount a small tmpfs here (%1); the full-disk cases need root")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisk::~SmallDisk() {
  // Runs before dir_ is destroyed, so the folder is no longer a mount point when it is removed.
  // MNT_DETACH works even while files on it are open.
  if (mounted_)
    ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

namespace {

void WriteUntilFull(const QString& path, qint64 limit) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const QByteArray block(4096, 'x');
  for (qint64 written = 0; written < limit;) {
    const ssize_t n = ::write(fd, block.constData(), size_t(std::min<qint64>(block.size(), limit - written)));
    // A short write is continued with the rest; an error, such as a full disk, ends the loop.
    if (n <= 0)
      break;
    written += n;
  }
  ::close(fd);
}

}  // namespace

void SmallDisk::Fill(qint64 leaveBytes) {
  // The spare file holds the wanted space while the filler takes the rest; removing it leaves that
  // much free. With 8192 it is two blocks of 4096.
  if (leaveBytes > 0)
    WriteUntilFull(file(QStringLiteral(".spare")), leaveBytes);
  WriteUntilFull(file(QStringLiteral(".filler")), std::numeric_limits<qint64>::max());
  QFile::remove(file(QStringLiteral(".spare")));
}

void SmallDisk::Free() { QFile::remove(file(QStringLiteral(".filler"))); }

}  // namespace TestSupport
