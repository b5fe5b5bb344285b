#include "platform/MountWatcher.h"

#include "platform/FileName.h"
#include "platform/MountTable.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

MountWatcher::MountWatcher(QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(150);
  connect(&settle_, &QTimer::timeout, this, &MountWatcher::MountsChanged);
  fd_ = ::open(FileName::Encode(MountTable::ChangeFile()).constData(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    return;  // no mount table: nothing will be reported, as nothing can be mounted we could see
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { settle_.start(); });
}

MountWatcher::~MountWatcher() {
  delete notifier_;
  if (fd_ >= 0)
    ::close(fd_);
}
