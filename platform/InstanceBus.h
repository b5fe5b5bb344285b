#pragma once
// Window messages between the program's processes. Every top-level window
// that another instance must find registers an endpoint: a local socket in
// the per-user runtime folder ($XDG_RUNTIME_DIR/kivo, mode 0700) and an entry
// with its class name, visible flag and activation order. Send waits for the
// receiver's answer, with a time-out so a dead or stuck peer cannot hang the
// sender; post waits only for the message to be handed over, briefly. An
// endpoint serves a few connections at once and drops idle ones soon, so a
// flood of connections cannot take its descriptors or its socket.
// Connections from another user are refused,
// malformed or oversized messages are dropped, and entries of processes that
// are gone are cleaned up when the windows are listed.
//
// Threading: endpoints live on the UI thread and call their handler there;
// Windows, Send and Post may be called from any thread.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalSocket;
class QSocketNotifier;

// Message numbers with the meaning Windows gives them.
constexpr quint32 kBusActivate = 0x0006;  // bring the window to the foreground
constexpr quint32 kBusClose = 0x0010;     // close the window
constexpr quint32 kBusCopyData = 0x004A;  // a copy-data record

struct BusMessage {
  quint32 message = 0;
  quint64 wParam = 0;
  qint64 lParam = 0;
  bool hasCopyData = false;
  quint64 copyKind = 0;  // the record's dwData
  QByteArray copyBytes;  // the record's cbData bytes

  // A copy-data record with kind and text, NUL-terminated.
  static BusMessage CopyData(quint64 kind, const QString& text);
  // The record's text when it is a well-formed NUL-terminated string.
  bool CopyString(QString* text) const;
};

struct BusWindow {
  QString id;
  qint64 pid = 0;
  QString className;
  bool visible = false;
  qint64 order = 0;  // larger is nearer the top of the Z order
  bool isNull() const { return id.isEmpty(); }
};

class BusEndpoint : public QObject {
  Q_OBJECT
public:
  using Handler = std::function<qint64(const BusMessage&)>;
  BusEndpoint(const QString& className, Handler handler, QObject* parent = nullptr);
  ~BusEndpoint() override;

  bool isRegistered() const { return registered_; }
  QString id() const { return id_; }
  void SetVisible(bool visible);
  // The window became the active one: it moves to the top of the Z order.
  void Activated();
  qint64 Deliver(const BusMessage& message) { return handler_ ? handler_(message) : 0; }

private:
  void OnConnection();
  void ResumeAccepting();
  void WriteEntry();

  QString className_;
  Handler handler_;
  QString id_;
  bool visible_ = false;
  qint64 order_ = 0;
  bool registered_ = false;
  int listenFd_ = -1;
  QSocketNotifier* acceptable_ = nullptr;
  int serving_ = 0;  // connections open now
  bool acceptPaused_ = false;
};

class InstanceBus {
public:
  static constexpr int kDefaultTimeoutMs = 5000;
  // For calls on the UI thread: a live peer takes a message within milliseconds.
  static constexpr int kInteractiveTimeoutMs = 300;
  static constexpr int kMaxCopyBytes = 64 * 1024;

  // The per-user folder; empty when it cannot be made safe (then nothing
  // registers and nothing is found).
  static QString RuntimeFolder();
  // Every registered window, top of the Z order first.
  static QList<BusWindow> Windows();
  // First window of that class in Z order, of any process but this one when
  // othersOnly.
  static BusWindow FindWindow(const QString& className, bool othersOnly = false);

  static bool Send(const BusWindow& window, const BusMessage& message, qint64* result = nullptr,
                   int timeoutMs = kDefaultTimeoutMs);
  static bool Post(const BusWindow& window, const BusMessage& message);
  // Removes the entry and socket of another process's window that did not
  // answer, so later starts no longer count on it.
  static void Forget(const BusWindow& window);

  static QByteArray EncodeRequest(const BusMessage& message, bool wantsReply);
  // Parses one request from the front of buffer. Returns the bytes it took,
  // 0 when more bytes are needed, -1 when the data is malformed or too big.
  static qsizetype DecodeRequest(const QByteArray& buffer, BusMessage* message, bool* wantsReply);
};
