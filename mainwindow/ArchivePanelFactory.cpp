/*
 * Builds the archive view and wraps it in callbacks, so the controller can drive the panel without
 * knowing its class. Events leave the view through signal connections; requests enter through the
 * link's functions. Those functions hold a bare pointer to the view, so the link must not be used
 * once the view is gone.
 */
#include "mainwindow/ArchivePanelFactory.h"

#include "archivedriver/ArcListView.h"
#include "archivedriver/TArchiveView.h"

TArchivePanelLink MakeArchivePanel(QWidget* host, TArchivePanelEvents events) {
  auto* view = new TArchiveView(host);
  // An unset handler stays unconnected, or the signal would call an empty function.
  if (events.EntrySelected)
    QObject::connect(view, &TArchiveView::FocusChange, view, std::move(events.EntrySelected));
  if (events.Listed)
    QObject::connect(view, &TArchiveView::Listed, view, std::move(events.Listed));
  if (events.Message)
    QObject::connect(view, &TArchiveView::Message, view, std::move(events.Message));
  TArchivePanelLink link;
  link.Panel = view;
  link.Open = [view](const QString& fileName) { return view->Open(fileName); };
  link.Pinned = [view] { return view->Pinned(); };
  link.SetPinned = [view](bool pinned) { view->SetPinned(pinned); };
  link.PinButtonDown = [view] { return view->PinButtonDown(); };
  link.SelectedEntry = [view]() -> QString {
    TArcListView* list = view->ArcList();
    return list->SelectedCount() > 0 ? list->EntryName(list->FocusedItem()) : QString();
  };
  // Takes the focused item whatever is selected; done receives only the first extracted file.
  link.ExtractSelectedEntry = [view](std::function<void(const QString&)> done) {
    TArcListView* list = view->ArcList();
    list->ExtractForPreview(list->FocusedItem(),
                            [done = std::move(done)](const QStringList& files) { done(files.first()); });
  };
  return link;
}
