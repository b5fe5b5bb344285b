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

namespace {

TEST(InstanceBus, RequestsRoundTripAndBadOnesAreRefused) {
  BusMessage sent = BusMessage::CopyData(2, "/home/user/写真");
  sent.wParam = 1193;
  bool wantsReply = false;
  BusMessage received;
  const QByteArray bytes = InstanceBus::EncodeRequest(sent, true);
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
  BusMessage huge = BusMessage::CopyData(1, QString(InstanceBus::kMaxCopyBytes + 1, 'a'));
  EXPECT_EQ(InstanceBus::DecodeRequest(InstanceBus::EncodeRequest(huge, false), &received, &wantsReply), -1);
}

TEST(InstanceBus, CopyDataWithoutItsNulIsNotAString) {
  BusMessage message = BusMessage::CopyData(1, "abc");
  message.copyBytes.chop(1);
  QString text;
  EXPECT_FALSE(message.CopyString(&text));
  message.hasCopyData = false;
  EXPECT_FALSE(message.CopyString(&text));
}

TEST(InstanceBus, EndpointsAreListedWithClassVisibilityAndOrder) {
  int delivered = 0;
  BusEndpoint first("TFKivo", [&](const BusMessage& m) { delivered += int(m.wParam); return 7; });
  BusEndpoint second("TFSlideWindowEx", nullptr);
  ASSERT_TRUE(first.isRegistered());
  EXPECT_EQ(QFileInfo(InstanceBus::RuntimeFolder()).permissions() & 0077, 0);
  second.SetVisible(true);
  first.Activated();
  const QList<BusWindow> windows = InstanceBus::Windows();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(windows[0].id, first.id());  // activated last, so on top
  EXPECT_FALSE(windows[0].visible);
  EXPECT_TRUE(windows[1].visible);
  EXPECT_EQ(InstanceBus::FindWindow("TFSlideWindowEx").id, second.id());
  EXPECT_TRUE(InstanceBus::FindWindow("TFKivo", true).isNull());

  qint64 result = 0;
  BusMessage message;
  message.wParam = 5;
  ASSERT_TRUE(InstanceBus::Send(windows[0], message, &result));
  EXPECT_EQ(result, 7);
  EXPECT_EQ(delivered, 5);
}

}  // namespace

namespace {

QString SocketOf(const BusEndpoint& endpoint) {
  return InstanceBus::RuntimeFolder() + "/" + endpoint.id() + ".sock";
}

TEST(InstanceBus, MalformedAndUnfinishedRequestsAreDroppedAndTheEndpointGoesOn) {
  int calls = 0;
  BusEndpoint endpoint("TFKivo", [&](const BusMessage&) { return ++calls; });
  ASSERT_TRUE(endpoint.isRegistered());

  QLocalSocket garbage;
  garbage.connectToServer(SocketOf(endpoint));
  ASSERT_TRUE(garbage.waitForConnected(2000));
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
  QTest::qWait(100);
  EXPECT_EQ(calls, 0);

  QLocalSocket good;
  good.connectToServer(SocketOf(endpoint));
  ASSERT_TRUE(good.waitForConnected(2000));
  QSignalSpy answered(&good, &QLocalSocket::readyRead);
  good.write(InstanceBus::EncodeRequest(BusMessage::CopyData(2, "/tmp"), true));
  good.flush();
  ASSERT_TRUE(answered.wait(2000));
  EXPECT_EQ(calls, 1);
}

TEST(InstanceBus, SendToAPeerThatNeverAnswersEndsAtTheTimeOut) {
  const QString folder = InstanceBus::RuntimeFolder();
  QLocalServer silent;
  ASSERT_TRUE(silent.listen(folder + "/silent-1.sock"));
  {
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
  QFile::remove(folder + "/silent-1.win");
}

}  // namespace
