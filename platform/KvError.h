#pragma once
// The error a call raises where the design says it raises; carries the
// designed message text.

#include <QString>
#include <stdexcept>

class KvError : public std::runtime_error {
public:
  explicit KvError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

private:
  QString message_;
};
