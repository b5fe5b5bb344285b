// What arrives on a window's socket comes from another process.

#include "platform/InstanceBus.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (;;) {
    BusMessage message;
    bool wantsReply = false;
    const qsizetype used = InstanceBus::DecodeRequest(buffer, &message, &wantsReply);
    // A count of zero or less ends the loop and leaves the rest undecoded; a positive one shortens
    // the buffer below, so the loop cannot run forever.
    if (used <= 0)
      break;
    QString text;
    message.CopyString(&text);
    buffer.remove(0, used);
  }
  return 0;
}
