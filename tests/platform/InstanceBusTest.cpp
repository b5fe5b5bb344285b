#include "platform/InstanceBus.h"

#include <gtest/gtest.h>

#include <QFileInfo>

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
