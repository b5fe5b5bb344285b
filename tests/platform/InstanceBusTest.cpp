/*
 * Exercises the message bus through which processes reach one another's windows, from the byte
 * encoding up to live sockets. The first tests encode and decode in memory; the later ones
 * register endpoints in the runtime folder and reach them through Send and Post or through sockets
 * opened on the .sock path. An endpoint is served by the event loop of the thread running the
 * test, so a wait for its answer has to let events run. The tests use the same folder, so entries
 * must be gone when a test ends: one test counts exactly two windows and another looks a window up
 * by class.
 */
#include "platform/InstanceBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(InstanceBus, RequestsRoundTripAndBadOnesAreRefused) {
  BusMessage sent = BusMessage::CopyData(2, "/home/user/写真");
  sent.wParam = 1193;
  bool wantsReply = false;
  BusMessage received;
  const QByteArray bytes = InstanceBus::EncodeRequest(sent, true);
  // A complete request yields its own length, which tells a stream reader how many bytes to take
  // off its buffer.
  ASSERT_EQ(InstanceBus::DecodeRequest(bytes, &received, &wantsReply), bytes.size());
  EXPECT_TRUE(wantsReply);
  EXPECT_EQ(received.copyKind, 2u);
  QString text;
  ASSERT_TRUE(received.CopyString(&text));
  EXPECT_EQ(text, "/home/user/写真");

  // Incomplete: wait for more. Wrong magic or oversized: drop.
  EXPECT_EQ(InstanceBus::DecodeRequest(bytes.left(bytes.size() - 1), &received, &wantsReply), 0);
  QByteArray wrong = bytes;
  wrong[0] = 'X';
  EXPECT_EQ(InstanceBus::DecodeRequest(wrong, &received, &wantsReply), -1);
  // The text alone exceeds the limit, before its NUL is counted. The encoder still produces the
  // request, so the refusal comes from the decoder.
  BusMessage huge = BusMessage::CopyData(1, QString(InstanceBus::kMaxCopyBytes + 1, 'a'));
  EXPECT_EQ(InstanceBus::DecodeRequest(InstanceBus::EncodeRequest(huge, false), &received, &wantsReply), -1);
}

TEST(InstanceBus, CopyDataWithoutItsNulIsNotAString) {
  BusMessage message = BusMessage::CopyData(1, "abc");
  // The last byte is the terminator that CopyData added; the letters themselves stay intact.
  message.copyBytes.chop(1);
  QString text;
  EXPECT_FALSE(message.CopyString(&text));
  message.hasCopyData = false;
  EXPECT_FALSE(message.CopyString(&text));
}

TEST(InstanceBus, EndpointsAreListedWithClassVisibilityAndOrder) {
  int delivered = 0;
  BusEndpoint first("TFKivo", [&](const BusMessage& m) {
    delivered += int(m.wParam);
    return 7;
  });
  // A null handler is enough here: this endpoint is listed and looked up but never sent a message.
  BusEndpoint second("TFSlideWindowEx", nullptr);
  ASSERT_TRUE(first.isRegistered());
  EXPECT_EQ(QFileInfo(InstanceBus::RuntimeFolder()).permissions() & 0077, 0);
  second.SetVisible(true);
  // first was created before second, so this call is what moves it to the front of the list.
  first.Activated();
  const QList<BusWindow> windows = InstanceBus::Windows();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(windows[0].id, first.id());  // activated last, so on top
  EXPECT_FALSE(windows[0].visible);
  EXPECT_TRUE(windows[1].visible);
  EXPECT_EQ(InstanceBus::FindWindow("TFSlideWindowEx").id, second.id());
  // With the second argument true the lookup passes over hidden windows, and first was never made
  // visible.
  EXPECT_TRUE(InstanceBus::FindWindow("TFKivo", true).isNull());

  qint64 result = 0;
  BusMessage message;
  message.wParam = 5;
  // Sender and receiver share this thread, so Send has to let the endpoint work while it waits.
  // The handler adds wParam, 0 + 5 = 5, and its return value 7 comes back through result.
  ASSERT_TRUE(InstanceBus::Send(windows[0], message, &result));
  EXPECT_EQ(result, 7);
  EXPECT_EQ(delivered, 5);
}

}  // namespace

namespace {

QString SocketOf(const BusEndpoint& endpoint) { return InstanceBus::RuntimeFolder() + "/" + endpoint.id() + ".sock"; }

// Counts directory entries, so "." and ".." and the descriptor opendir itself uses are included:
// with 0, 1 and 2 open it returns 6. The surplus of three is constant and cancels out when two
// counts are subtracted.
int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir))
      ++count;
    ::closedir(dir);
  }
  return count;
}

// A non-blocking connection to path; -1 when the kernel refuses it.
int ConnectRaw(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  // Zeroing the structure supplies the NUL after the path, since the memcpy below copies the
  // characters without one.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
  // Non-blocking matters because the accepting endpoint lives on this same thread. With a full
  // backlog a blocking connect would wait for an accept that could then never run.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return fd;
  if (fd >= 0)
    ::close(fd);
  return -1;
}

// The endpoint answers one request from a fresh connection.
bool Answers(const BusEndpoint& endpoint) {
  QLocalSocket good;
  good.connectToServer(SocketOf(endpoint));
  // The event loop runs meanwhile: the endpoint lives on this thread.
  if (!QTest::qWaitFor([&] { return good.state() == QLocalSocket::ConnectedState; }, 5000))
    return false;
  good.write(InstanceBus::EncodeRequest(BusMessage::CopyData(2, "/tmp"), true));
  good.flush();
  // Twelve bytes count as an answer, the same length the raw reader further down waits for. The
  // content is not compared.
  return QTest::qWaitFor([&] { return good.bytesAvailable() >= 12; }, 5000);
}

// Lowers the process's soft descriptor limit for one scope and restores it on leaving. The hard
// limit stays as it was, which is what permits raising the soft one again.
class DescriptorLimit {
public:
  explicit DescriptorLimit(int spare) {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    struct rlimit low = old_;
    // Descriptors already open keep working; the limit affects new ones. It is relative to the
    // present count, so the test does not depend on what the runner already holds.
    low.rlim_cur = rlim_t(OpenDescriptors() + spare);
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
  struct rlimit old_ {};
};

// About a thousand connections to a hidden window used to exhaust its
// descriptors; Qt's server then closed and removed the socket for good.
TEST(InstanceBus, AFloodOfConnectionsTakesNeitherTheSocketNorTheDescriptors) {
  int calls = 0;
  BusEndpoint endpoint("TFKivo", [&](const BusMessage&) { return ++calls; });
  ASSERT_TRUE(endpoint.isRegistered());
  std::vector<int> flood;
  {
    // Enough for the 120 client ends, but not for 120 accepted ends as well, so an endpoint that
    // kept every connection would run out.
    DescriptorLimit limit(150);
    // Both ends belong to this process, so the client's own are subtracted to find the endpoint's
    // share. With 20 before, 60 in flood and 95 now, the endpoint holds 15.
    const int before = OpenDescriptors();
    for (int i = 0; i < 120; ++i) {
      const int fd = ConnectRaw(SocketOf(endpoint));
      if (fd >= 0)
        flood.push_back(fd);
      // Events run on every tenth round. In between, connections pile up in the kernel's backlog,
      // which is how some come to be refused.
      if (i % 10 == 0)
        QCoreApplication::processEvents();
    }
    // The endpoint accepts what it can while the events run; then what it holds is bounded.
    EXPECT_FALSE(QTest::qWaitFor([&] { return OpenDescriptors() - before - int(flood.size()) > 20; }, 100));
    EXPECT_LE(OpenDescriptors() - before - int(flood.size()), 20) << "descriptors the endpoint holds";
    EXPECT_TRUE(QFileInfo::exists(SocketOf(endpoint)));
  }
  EXPECT_LT(flood.size(), 120u) << "the backlog is bounded";
  // Idle connections are dropped soon, so a real request gets through while the flood still holds on.
  EXPECT_TRUE(Answers(endpoint));
  for (int fd : flood)
    ::close(fd);
  // The one call is the request made by Answers; neither the idle connections nor their closing
  // reached the handler.
  EXPECT_EQ(calls, 1);
}

TEST(InstanceBus, AnEndpointOutOfDescriptorsKeepsListeningAndServesLater) {
  BusEndpoint endpoint("TFKivo", [](const BusMessage&) { return 1; });
  ASSERT_TRUE(endpoint.isRegistered());
  std::vector<int> fillers;
  int waiting = -1;
  {
    DescriptorLimit limit(40);
    // dup fails once the limit is reached, which ends the loop with no descriptor left.
    for (int fd; (fd = ::dup(0)) >= 0;)
      fillers.push_back(fd);
    ::close(fillers.back());
    // Frees exactly one descriptor for the client socket made next, so nothing remains for the
    // endpoint's accept.
    fillers.pop_back();
    waiting = ConnectRaw(SocketOf(endpoint));  // takes the last descriptor
    ASSERT_GE(waiting, 0);
    // The endpoint's accepts fail meanwhile; it must not give up listening.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !QFileInfo::exists(SocketOf(endpoint)); }, 300));
    for (int fd : fillers)
      ::close(fd);
  }
  EXPECT_TRUE(QFileInfo::exists(SocketOf(endpoint)));
  const QByteArray request = InstanceBus::EncodeRequest(BusMessage::CopyData(2, "/tmp"), true);
  // The kernel has already completed this connection, so it can be written to even if the endpoint
  // has not accepted it yet. Using the old connection shows that the endpoint comes back to what
  // was waiting.
  ASSERT_EQ(::write(waiting, request.constData(), size_t(request.size())), request.size());
  char reply[12];
  // The socket is non-blocking: read gives -1 until the reply is there, and the wait simply tries
  // again while events run.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ::read(waiting, reply, sizeof reply) == sizeof reply; }, 3000));
  ::close(waiting);
  EXPECT_TRUE(Answers(endpoint));
}

TEST(InstanceBus, MalformedAndUnfinishedRequestsAreDroppedAndTheEndpointGoesOn) {
  int calls = 0;
  BusEndpoint endpoint("TFKivo", [&](const BusMessage&) { return ++calls; });
  ASSERT_TRUE(endpoint.isRegistered());

  QLocalSocket garbage;
  garbage.connectToServer(SocketOf(endpoint));
  // Blocking is harmless here, because the kernel completes the connection without waiting for the
  // endpoint's accept.
  ASSERT_TRUE(garbage.waitForConnected(2000));
  // The spy is set up before the write, so that an early drop is not missed.
  QSignalSpy dropped(&garbage, &QLocalSocket::disconnected);
  garbage.write(QByteArray(64, 'x'));
  garbage.flush();
  EXPECT_TRUE(dropped.wait(2000));

  // A peer that dies in the middle of its message delivers nothing.
  {
    QLocalSocket partial;
    partial.connectToServer(SocketOf(endpoint));
    ASSERT_TRUE(partial.waitForConnected(2000));
    partial.write(InstanceBus::EncodeRequest(BusMessage::CopyData(2, "/tmp"), true).left(20));
    partial.flush();
  }
  // Nothing may arrive from it: give the endpoint a moment to (wrongly) deliver.
  EXPECT_FALSE(QTest::qWaitFor([&] { return calls != 0; }, 100));

  QLocalSocket good;
  good.connectToServer(SocketOf(endpoint));
  ASSERT_TRUE(good.waitForConnected(2000));
  QSignalSpy answered(&good, &QLocalSocket::readyRead);
  good.write(InstanceBus::EncodeRequest(BusMessage::CopyData(2, "/tmp"), true));
  good.flush();
  ASSERT_TRUE(answered.wait(2000));
  // Still one call in total: neither the garbage nor the cut-off request was counted.
  EXPECT_EQ(calls, 1);
}

TEST(InstanceBus, SendToAPeerThatNeverAnswersEndsAtTheTimeOut) {
  const QString folder = InstanceBus::RuntimeFolder();
  // Listening is enough for connections to succeed, but nothing here reads a request or writes a
  // reply.
  QLocalServer silent;
  ASSERT_TRUE(silent.listen(folder + "/silent-1.sock"));
  {
    // A hand-written entry makes the socket look like a registered window. The file's base name
    // becomes the id and has to match the .sock beside it. The inner scope closes the file, so its
    // content is on disk before the lookup.
    QFile entry(folder + "/silent-1.win");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("TFKivo\n0\n1\n" + QByteArray::number(QCoreApplication::applicationPid()) + "\n");
  }
  const BusWindow window = InstanceBus::FindWindow("TFKivo");
  ASSERT_EQ(window.id, "silent-1");
  QElapsedTimer clock;
  clock.start();
  qint64 result = 0;
  EXPECT_FALSE(InstanceBus::Send(window, BusMessage::CopyData(2, "/tmp"), &result, 300));
  EXPECT_LT(clock.elapsed(), 3000);
  // Posting (what the window does) waits only for the hand-over.
  clock.restart();
  // Succeeds on the very peer that made Send fail, since no reply is needed.
  EXPECT_TRUE(InstanceBus::Post(window, BusMessage::CopyData(2, "/tmp")));
  EXPECT_LT(clock.elapsed(), 1000);
  // Left in place, this entry would be found by a later lookup of the same class.
  QFile::remove(folder + "/silent-1.win");
}

}  // namespace
