#pragma once
// How the contents controller talks to the archive panel, which lives in a
// layer beside it: the main window installs a factory that makes the panel
// and fills in these calls.

#include <QString>

#include <functional>

class QWidget;

struct TArchivePanelLink {
  QWidget* Panel = nullptr;
  // Lists the archive (unless pinned); whether it could be listed.
  std::function<bool(const QString& fileName)> Open;
  std::function<bool()> Pinned;
  std::function<void(bool)> SetPinned;
  // The state of the panel's own pin button.
  std::function<bool()> PinButtonDown;
  // The focused entry's name inside the archive while entries are selected, else empty.
  std::function<QString()> SelectedEntry;
  // That entry as a file on disk (extracted on demand); empty on failure.
  std::function<QString()> SelectedEntryFile;
};

// host: the contents pane; entrySelected: call when the focused entry changed.
using TArchivePanelFactory = std::function<TArchivePanelLink(QWidget* host, std::function<void()> entrySelected)>;
