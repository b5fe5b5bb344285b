#include "mainwindow/ArchivePanelFactory.h"

#include "archivedriver/ArcListView.h"
#include "archivedriver/TArchiveView.h"

TArchivePanelLink MakeArchivePanel(QWidget* host, std::function<void()> entrySelected) {
  auto* view = new TArchiveView(host);
  QObject::connect(view, &TArchiveView::FocusChange, view, std::move(entrySelected));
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
  link.SelectedEntryFile = [view] { return view->ArcList()->ExtractedFileName(view->ArcList()->FocusedItem()); };
  return link;
}
