/*
 * Lets windows of separate processes find each other and exchange messages through one private
 * folder. A registered BusEndpoint listens on a socket there and writes an entry beside it;
 * Windows reads the entries, newest activation first, and clears out those of dead processes. Send
 * and Post encode a message, Transmit carries it to the socket, and OnConnection decodes it, hands
 * it to Deliver and writes the answer when one is wanted. A target in the same process is reached
 * through g_local without a socket, because a blocking send would otherwise wait for its own
 * thread.
 */
#include "InstanceBus.h"

#include "CheckedFileWriter.h"
#include "RegularFile.h"
#include "SystemCodec.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr quint32 kRequestMagic = 0x4B564231;  // "KVB1"
constexpr quint32 kReplyMagic = 0x4B565231;    // "KVR1"
// Magic, flags, message, wParam, lParam, copyKind and length, in the order EncodeRequest writes
// them: 40 bytes. A request with three bytes of copy data is 43 bytes long.
constexpr qsizetype kRequestHeaderSize = 4 + 4 + 4 + 8 + 8 + 8 + 4;
constexpr qsizetype kReplySize = 4 + 8;
// A sender writes its message right after connecting; one that does not is
// dropped soon, so idle connections cannot pile up.
constexpr int kIdleDropMs = 1000;
// Connections served at once; more wait in the listen backlog, and beyond
// that the kernel refuses them, so a flood never costs us descriptors.
constexpr int kMaxConnections = 16;
constexpr int kBacklog = 16;
// After a failed accept (out of descriptors) the endpoint keeps listening and
// tries again after this pause.
constexpr int kAcceptRetryMs = 200;

qint64 NowNs() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<qint64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Signal 0 only tests for the process, and EPERM means that it exists under another user. Zero and
// negative numbers are excluded because kill would take them for process groups.
bool ProcessAlive(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Endpoints of this process, so a send to our own window is delivered
// directly instead of deadlocking on our own socket.
std::mutex g_localMutex;
QList<BusEndpoint*> g_local;

BusEndpoint* LocalEndpoint(const QString& id) {
  std::lock_guard lock(g_localMutex);
  for (BusEndpoint* endpoint : g_local)
    if (endpoint->id() == id)
      return endpoint;
  return nullptr;
}

QString EntryPath(const QString& folder, const QString& id) { return folder + QLatin1Char('/') + id + ".win"; }
QString SocketPath(const QString& folder, const QString& id) { return folder + QLatin1Char('/') + id + ".sock"; }

bool ReadEntry(const QString& path, BusWindow* window) {
  const RegularFileRead file = ReadRegularFile(path, 4096);
  if (file.result != RegularFileRead::Read)
    return false;
  const QList<QByteArray> lines = file.data.split('\n');
  // WriteEntry ends with a newline, so a complete entry splits into five pieces, the last one
  // empty; fewer than four cannot hold all the fields.
  if (lines.size() < 4)
    return false;
  bool okPid = false, okOrder = false;
  window->className = QString::fromUtf8(lines[0]);
  window->visible = lines[1] == "1";
  window->order = lines[2].toLongLong(&okOrder);
  window->pid = lines[3].toLongLong(&okPid);
  return okPid && okOrder && !window->className.isEmpty();
}

bool PeerIsSameUser(int fd) {
  struct ucred cred {};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
}

// A listening socket at path (replacing a stale one); -1 on failure.
int ListenAt(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed array must keep at least one closing null byte, so a path that would fill it is
  // refused instead of cut.
  if (native.size() >= qsizetype(sizeof address.sun_path))
    return -1;
  std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  ::unlink(native.constData());
  // The mode is narrowed before listen, so no connection can be accepted while wider permissions
  // are in force.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(native.constData(), 0600) != 0 || ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// lstat does not follow links, so a link put in the socket's place is refused.
bool SocketOwnedByUs(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

BusMessage BusMessage::CopyData(quint64 kind, const QString& text) {
  BusMessage message;
  message.message = kBusCopyData;
  message.hasCopyData = true;
  message.copyKind = kind;
  message.copyBytes = SystemCodec::Encode(text);
  message.copyBytes.append('\0');
  return message;
}

bool BusMessage::CopyString(QString* text) const {
  // The last byte must be null, which CopyData appends; indexOf therefore always finds an end, and
  // "ab", null, "cd", null reads as "ab".
  if (!hasCopyData || copyBytes.isEmpty() || copyBytes.back() != '\0')
    return false;
  *text = SystemCodec::Decode(QByteArrayView(copyBytes).first(copyBytes.indexOf('\0')));
  return true;
}

QByteArray InstanceBus::EncodeRequest(const BusMessage& message, bool wantsReply) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  // A length of -1 stands for no copy data, while 0 is copy data that is empty; DecodeRequest
  // tells them apart by the sign.
  out << kRequestMagic << quint32(wantsReply ? 1 : 0) << message.message << message.wParam << message.lParam
      << message.copyKind << qint32(message.hasCopyData ? message.copyBytes.size() : -1);
  if (message.hasCopyData)
    out.writeRawData(message.copyBytes.constData(), static_cast<int>(message.copyBytes.size()));
  return bytes;
}

// Returns the bytes used by one complete request, 0 while more must arrive and -1 for data that
// can never become one. The outputs are set only for a complete request, and bytes past it stay
// for the next call.
qsizetype InstanceBus::DecodeRequest(const QByteArray& buffer, BusMessage* message, bool* wantsReply) {
  if (buffer.size() < 4)
    return 0;
  QDataStream in(buffer);
  in.setByteOrder(QDataStream::LittleEndian);
  quint32 magic = 0;
  in >> magic;
  if (magic != kRequestMagic)
    return -1;
  if (buffer.size() < kRequestHeaderSize)
    return 0;
  quint32 flags = 0;
  qint32 copyLength = 0;
  BusMessage parsed;
  in >> flags >> parsed.message >> parsed.wParam >> parsed.lParam >> parsed.copyKind >> copyLength;
  // The length is checked before waiting for the body, so an oversized claim is refused without
  // waiting for its data.
  if (flags > 1 || copyLength < -1 || copyLength > kMaxCopyBytes)
    return -1;
  const qsizetype total = kRequestHeaderSize + std::max<qint32>(copyLength, 0);
  if (buffer.size() < total)
    return 0;
  parsed.hasCopyData = copyLength >= 0;
  if (parsed.hasCopyData)
    parsed.copyBytes = buffer.mid(kRequestHeaderSize, copyLength);
  *message = parsed;
  *wantsReply = flags == 1;
  return total;
}

QString InstanceBus::RuntimeFolder() {
  QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
  QString folder = base.isEmpty() ? QStringLiteral("/tmp/kivo-%1").arg(::getuid()) : base + QStringLiteral("/kivo");
  const QByteArray native = QFile::encodeName(folder);
  // An existing folder is accepted here and judged below: it must be a real directory of this
  // user, not a link, which matters most under /tmp, where other users can create the same name
  // first.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
    return QString();
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return QString();
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
    return QString();
  return folder;
}

QList<BusWindow> InstanceBus::Windows() {
  QList<BusWindow> windows;
  const QString folder = RuntimeFolder();
  if (folder.isEmpty())
    return windows;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("*.win")}, QDir::Files)) {
    BusWindow window;
    window.id = name.chopped(4);
    const QString entry = dir.filePath(name);
    if (!ReadEntry(entry, &window))
      continue;
    // An owner that ended without cleaning up left its files behind, so both are removed here:
    // 4321-1.win goes together with 4321-1.sock.
    if (!ProcessAlive(window.pid)) {
      QFile::remove(entry);
      QFile::remove(SocketPath(folder, window.id));
      continue;
    }
    windows.append(window);
  }
  std::sort(windows.begin(), windows.end(), [](const BusWindow& a, const BusWindow& b) { return a.order > b.order; });
  return windows;
}

BusWindow InstanceBus::FindWindow(const QString& className, bool othersOnly) {
  const qint64 self = QCoreApplication::applicationPid();
  for (const BusWindow& window : Windows())
    if (window.className == className && !(othersOnly && window.pid == self))
      return window;
  return {};
}

static bool Transmit(const BusWindow& window, const BusMessage& message, bool wantsReply, qint64* result,
                     int timeoutMs) {
  if (window.isNull())
    return false;
  if (BusEndpoint* local = LocalEndpoint(window.id)) {
    const qint64 answer = local->Deliver(message);
    if (result)
      *result = answer;
    return true;
  }
  const QString folder = InstanceBus::RuntimeFolder();
  const QString path = SocketPath(folder, window.id);
  if (folder.isEmpty() || !SocketOwnedByUs(path))
    return false;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs))
    return false;
  socket.write(InstanceBus::EncodeRequest(message, wantsReply));
  if (!socket.waitForBytesWritten(timeoutMs))
    return false;
  // Without a reply, true means only that the bytes were written, not that the receiver has
  // handled them.
  if (!wantsReply) {
    socket.disconnectFromServer();
    return true;
  }
  QByteArray reply;
  QElapsedTimer clock;
  clock.start();
  while (reply.size() < kReplySize) {
    // The whole reply shares one time-out: after 300 of 1000 ms, 700 are left for the remaining
    // bytes. Connecting and writing each had the full time before.
    const int left = timeoutMs - static_cast<int>(clock.elapsed());
    // Bytes already buffered are read first, as waitForReadyRead would wait for new ones.
    if (left <= 0 || (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left)))
      return false;
    reply += socket.read(kReplySize - reply.size());
  }
  QDataStream in(reply);
  in.setByteOrder(QDataStream::LittleEndian);
  quint32 magic = 0;
  qint64 answer = 0;
  in >> magic >> answer;
  if (magic != kReplyMagic)
    return false;
  if (result)
    *result = answer;
  return true;
}

bool InstanceBus::Send(const BusWindow& window, const BusMessage& message, qint64* result, int timeoutMs) {
  return Transmit(window, message, true, result, timeoutMs);
}

bool InstanceBus::Post(const BusWindow& window, const BusMessage& message) {
  if (BusEndpoint* local = LocalEndpoint(window.id)) {
    // Queued, so Post returns before Deliver runs, as with another process. The lambda holds its
    // own copy of the message, and with local as context the call is dropped if the endpoint goes
    // first.
    QMetaObject::invokeMethod(
        local, [local, message] { local->Deliver(message); }, Qt::QueuedConnection);
    return true;
  }
  return Transmit(window, message, false, nullptr, kInteractiveTimeoutMs);
}

void InstanceBus::Forget(const BusWindow& window) {
  const QString folder = RuntimeFolder();
  if (folder.isEmpty() || window.isNull() || LocalEndpoint(window.id))
    return;
  QFile::remove(EntryPath(folder, window.id));
  QFile::remove(SocketPath(folder, window.id));
}

BusEndpoint::BusEndpoint(const QString& className, Handler handler, QObject* parent)
    : QObject(parent), className_(className), handler_(std::move(handler)) {
  static std::atomic<int> serial{0};
  id_ = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
  order_ = NowNs();
  const QString folder = InstanceBus::RuntimeFolder();
  if (folder.isEmpty())
    return;
  // The socket listens before the entry is written, so whoever finds the entry can already
  // connect. On failure the endpoint stays unregistered and writes no entry.
  listenFd_ = ListenAt(SocketPath(folder, id_));
  if (listenFd_ < 0)
    return;
  acceptable_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
  connect(acceptable_, &QSocketNotifier::activated, this, &BusEndpoint::OnConnection);
  registered_ = true;
  {
    std::lock_guard lock(g_localMutex);
    g_local.append(this);
  }
  WriteEntry();
}

BusEndpoint::~BusEndpoint() {
  {
    std::lock_guard lock(g_localMutex);
    g_local.removeAll(this);
  }
  if (!registered_)
    return;
  const QString folder = InstanceBus::RuntimeFolder();
  QFile::remove(EntryPath(folder, id_));
  QFile::remove(SocketPath(folder, id_));
  // The notifier goes before the descriptor is closed, so it never watches a closed or reused
  // number.
  delete acceptable_;
  acceptable_ = nullptr;
  ::close(listenFd_);
}

void BusEndpoint::SetVisible(bool visible) {
  if (visible_ == visible)
    return;
  visible_ = visible;
  WriteEntry();
}

void BusEndpoint::Activated() {
  order_ = NowNs();
  WriteEntry();
}

void BusEndpoint::WriteEntry() {
  if (!registered_)
    return;
  // The line order is a contract with ReadEntry: class name, visibility, order, process id.
  CheckedFileWriter::Save(EntryPath(InstanceBus::RuntimeFolder(), id_),
                          className_.toUtf8() + '\n' + (visible_ ? "1" : "0") + '\n' + QByteArray::number(order_) +
                              '\n' + QByteArray::number(QCoreApplication::applicationPid()) + '\n');
}

void BusEndpoint::ResumeAccepting() {
  // Both reasons to pause must be gone: the retry delay after an error and the limit of 16
  // connections.
  if (acceptable_)
    acceptable_->setEnabled(!acceptPaused_ && serving_ < kMaxConnections);
}

void BusEndpoint::OnConnection() {
  while (serving_ < kMaxConnections) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors: the peer waits in the backlog while we keep listening.
        acceptPaused_ = true;
        // The pause makes the closing ResumeAccepting switch the notifier off; left on, it would
        // fire again at once for the connection still waiting.
        QTimer::singleShot(kAcceptRetryMs, this, [this] {
          acceptPaused_ = false;
          ResumeAccepting();
        });
      }
      break;
    }
    if (!PeerIsSameUser(fd)) {
      ::close(fd);
      continue;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
      ::close(fd);
      delete socket;
      continue;
    }
    ++serving_;
    connect(socket, &QObject::destroyed, this, [this] {
      --serving_;
      ResumeAccepting();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that stops mid-message is dropped instead of held forever.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    // Only a complete message restarts this timer, so bytes trickling in do not extend the time.
    idle->start(kIdleDropMs);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, idle] {
      *buffer += socket->readAll();
      // One read may bring several requests, so decoding goes on until the buffer holds no
      // complete one.
      for (;;) {
        BusMessage message;
        bool wantsReply = false;
        const qsizetype used = InstanceBus::DecodeRequest(*buffer, &message, &wantsReply);
        if (used < 0) {
          socket->abort();
          return;
        }
        if (used == 0)
          return;
        buffer->remove(0, used);
        idle->start(kIdleDropMs);
        const qint64 answer = Deliver(message);
        // The sender may have timed out and left while Deliver ran.
        if (wantsReply && socket->state() == QLocalSocket::ConnectedState) {
          QByteArray reply;
          QDataStream out(&reply, QIODevice::WriteOnly);
          out.setByteOrder(QDataStream::LittleEndian);
          out << kReplyMagic << answer;
          socket->write(reply);
          socket->flush();
        }
      }
    });
  }
  ResumeAccepting();
}
