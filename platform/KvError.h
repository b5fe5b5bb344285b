#pragma once
// The error raised by the few calls whose failure the caller's general
// error handling reports; carries the message shown to the user.

#include <QString>
#include <stdexcept>

class KvError : public std::runtime_error {
public:
  explicit KvError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

private:
  QString message_;
};
