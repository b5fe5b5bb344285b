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
  // Extracts that entry (on the panel's worker) and then calls done with
  // its file; not at all when it cannot be extracted or the archive went.
  std::function<void(std::function<void(const QString& file)> done)> ExtractSelectedEntry;
};

// What the panel tells the contents controller.
struct TArchivePanelEvents {
  // The focused entry changed.
  std::function<void()> EntrySelected;
  // The reading of an archive ended; false: nothing could be shown.
  std::function<void(bool listed)> Listed;
  // A line for the status bar (a damaged archive).
  std::function<void(const QString& text)> Message;
};

// host: the contents pane.
using TArchivePanelFactory = std::function<TArchivePanelLink(QWidget* host, TArchivePanelEvents events)>;
