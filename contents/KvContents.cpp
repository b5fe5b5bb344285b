/*
 * Turns a path into a kind and the kind into a viewer, which is built the first time it is needed.
 * ShowFile, ShowChoice and the preview of an archive entry end in ShowAs, which loads the file
 * first and only then retires the viewer that was showing. FCurrentKind is the shared state:
 * ActiveViewer maps it to a viewer, so the point at which it changes decides which viewer the next
 * call sees. Archive callbacks and late image failures arrive after ShowAs has returned, so they
 * check what is current before they touch the pane.
 */
#include "contents/KvContents.h"

#include "contents/PanelSplitter.h"

#include "contents/UBrowser.h"
#include "contents/UContentsView.h"
#include "contents/UDumpEditor.h"
#include "contents/UImageView.h"
#include "contents/UMoviePlayer.h"
#include "contents/UTextEditor.h"
#include "platform/ProfileFile.h"
#include "platform/FileExtension.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

// A null host leaves the object usable but empty: ShowAs then returns false. A layout the host
// already has is kept, so later code cannot assume it is the QVBoxLayout made here.
TKvContents::TKvContents(QWidget* owner, QWidget* host) : QObject(owner), FHost(host) {
  if (!host)
    return;
  if (!host->layout()) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  FNoPreviewPanel = new QLabel(QStringLiteral("No Preview"), host);
  FNoPreviewPanel->setAlignment(Qt::AlignCenter);
  FNoPreviewPanel->setFrameShape(QFrame::Box);
  FNoPreviewPanel->setLineWidth(1);
  FNoPreviewPanel->setBackgroundRole(QPalette::Base);
  FNoPreviewPanel->setAutoFillBackground(true);
  host->layout()->addWidget(FNoPreviewPanel);
}

// The host may already have destroyed its children. The splitter, label and viewers are held by
// QPointer, so a destroyed one reads as null and deleting it does nothing.
TKvContents::~TKvContents() {
  delete FArchive.Panel;
  delete FArchiveSplitter.data();
  delete FNoPreviewPanel.data();
  for (auto& viewer : FViewers)
    delete viewer.data();
}

// The lambda passes the item itself so that FileMenuClick can tell the three apart. Using this as
// context ends the connection when this object goes.
void TKvContents::SetSaveItem(QAction* item) {
  FSaveItem = item;
  if (item)
    connect(item, &QAction::triggered, this, [this, item] { FileMenuClick(item); });
}

void TKvContents::SetSaveAsItem(QAction* item) {
  FSaveAsItem = item;
  if (item)
    connect(item, &QAction::triggered, this, [this, item] { FileMenuClick(item); });
}

void TKvContents::SetPrintItem(QAction* item) {
  FPrintItem = item;
  if (item)
    connect(item, &QAction::triggered, this, [this, item] { FileMenuClick(item); });
}

ContentKind TKvContents::KindOf(const QString& path) const {
  if (!Examine)
    return ckNone;
  ContentKind kind = Examine->Classify(path);
  // The extension is tested before IsAnimatedGif, so only a .gif that is classed as an image has
  // its contents read.
  if (kind == ckImage && AnimeGif && LowerExtension(path) == QLatin1String(".gif") && IsAnimatedGif(path))
    kind = ckHtml;
  if (kind == ckArchive) {
    const QFileInfo info(path);
    // ArcMaxSize counts units of 1048576 bytes: 15 allows 15728640 bytes, and one byte more makes
    // the archive ckNone. Widening to qint64 first keeps the product from overflowing an int.
    if (info.exists() && info.size() > qint64(ArcMaxSize) * 1048576)
      kind = ckNone;
  }
  return kind;
}

bool TKvContents::ShowFile(const QString& path) { return ShowAs(path, KindOf(path)); }

bool TKvContents::ShowChoice(const QString& path, int choice) {
  switch (choice) {
    case 1: return ShowAs(path, ckText);
    case 2: return ShowAs(path, ckDump);
    default: return ShowFile(path);
  }
}

// Uses Examine without a test; ActiveViewer checks it before calling.
TContentsView* TKvContents::CreateViewer(ContentKind kind) {
  switch (kind) {
    case ckImage: {
      auto* view = new TFImageView(FHost, StatusPanel, Examine->PlugIn());
      // A large picture is decoded after LoadFile has answered; one that
      // then cannot be shown falls back as if LoadFile had failed.
      connect(view, &TFImageView::LoadFailed, this, [this, view](const QString& path) {
        // By the time decoding fails, another file or viewer may be current; such a late failure
        // must not blank the pane.
        if (ActiveViewer() == view && path == FCurrentFile)
          FallBack(view);
      });
      return view;
    }
    case ckText: return new TFTextEditor(FHost, StatusPanel);
    case ckDump: return new TFDumpEditor(FHost, StatusPanel);
    case ckMedia: return new TFMoviePlayer(FHost);
    case ckHtml: return new TFBrowser(FHost);
    default: return nullptr;
  }
}

// Kinds 1 to 5 use slots 0 to 4, so ckHtml (4) lives in slot 3. ckNone and ckArchive have no
// viewer and give null. This is more than a getter: it creates a missing viewer, hidden, and
// ShowAs shows it once its file has loaded.
TContentsView* TKvContents::ActiveViewer() {
  if (FCurrentKind < ckImage || FCurrentKind > ckDump)
    return nullptr;
  QPointer<TContentsView>& slot = FViewers[FCurrentKind - 1];
  if (!slot && FHost && Examine) {
    TContentsView* viewer = CreateViewer(FCurrentKind);
    if (viewer) {
      viewer->hide();
      // ToolImages is handed over only here, so it has to be set before the first file is shown.
      viewer->SetToolImages(ToolImages);
      viewer->resize(FHost->size());
      FHost->layout()->addWidget(viewer);
      slot = viewer;
    }
  }
  return slot;
}

// A null viewer disables all three items.
void TKvContents::EnableFileItems(TContentsView* viewer) {
  if (FSaveItem)
    FSaveItem->setEnabled(viewer && viewer->CanSave());
  if (FSaveAsItem)
    FSaveAsItem->setEnabled(viewer && viewer->CanSaveAs());
  if (FPrintItem)
    FPrintItem->setEnabled(viewer && viewer->CanPrint());
}

bool TKvContents::ShowAs(const QString& path, ContentKind kind) {
  FCurrentFile = path;
  if (!FHost || !Examine)
    return false;
  // With ShowFix on, a file of no kind leaves the present viewer and its menus in place, and the
  // result tells whether there is one.
  if (ShowFix && kind == ckNone)
    return ActiveViewer() != nullptr;

  // The old viewer must be fetched before FCurrentKind changes, because ActiveViewer only knows
  // the current kind.
  TContentsView* old = ActiveViewer();
  FCurrentKind = kind;
  TContentsView* current = ActiveViewer();
  if (StatusPanel)
    StatusPanel->clear();

  bool ok = current && current->LoadFile(path);

  if (ok) {
    ShowArchivePanel(false);
    // When two files in a row use the same viewer, its menu and tool-bar items are already merged,
    // and merging again would add to them.
    if (current != old) {
      current->show();
      if (ViewerMenu)
        current->MergeMenu(ViewerMenu);
      if (ToolBar)
        current->MergeToolBar(ToolBar);
    }
    // The player can save the tag of one file and not of the next.
    EnableFileItems(current);
  } else {
    bool listed = false;
    if (kind == ckArchive && MakeArchivePanel())
      listed = FArchive.Open(path);
    // The answer is the panel's visibility, not the value of listed: a pinned panel stays visible
    // and gives true even when this file is no archive.
    ok = ShowArchivePanel(listed);
    EnableFileItems(nullptr);
    // This must precede the checks below: with ckNone the label appears, under an archive listing
    // too, and a viewer whose load failed counts as old and is retired.
    FCurrentKind = ckNone;
  }

  if (FNoPreviewPanel)
    FNoPreviewPanel->setVisible(FCurrentKind == ckNone);
  if (old && old != ActiveViewer())
    Retire(old);
  ShowSeparator();
  return ok;
}

// Returns true at once when the panel exists, so callers can use it as a test. Without a factory,
// or if the factory gives no panel, it returns false and can be tried again.
bool TKvContents::MakeArchivePanel() {
  if (FArchive.Panel)
    return true;
  if (!ArchivePanelFactory || !FHost)
    return false;
  TArchivePanelEvents events;
  events.EntrySelected = [this] { ArchiveEntrySelected(); };
  events.Listed = [this](bool listed) { ArchiveListed(listed); };
  events.Message = [this](const QString& text) {
    if (StatusPanel)
      StatusPanel->setText(text);
  };
  FArchive = ArchivePanelFactory(FHost, std::move(events));
  if (!FArchive.Panel)
    return false;
  FArchive.Panel->hide();
  FArchive.Panel->setFixedHeight(qMax(30, FArchiveHeight));
  auto* splitter = new TPanelSplitter(FArchive.Panel, FHost);
  splitter->hide();
  FArchiveSplitter = splitter;
  // Top of the pane, above the viewers and "No Preview".
  if (auto* layout = qobject_cast<QBoxLayout*>(FHost->layout())) {
    layout->insertWidget(0, FArchive.Panel);
    layout->insertWidget(1, splitter);
  } else {
    FHost->layout()->addWidget(FArchive.Panel);
    FHost->layout()->addWidget(splitter);
  }
  return true;
}

// isVisibleTo(FHost) asks whether the panel would show if the host did, so the answer stays right
// while the main window is hidden.
bool TKvContents::ShowArchivePanel(bool show) {
  if (!show) {
    if (FArchive.Panel && FArchive.Panel->isVisibleTo(FHost) && !FArchive.Pinned()) {
      FArchive.Open(QString());
      if (FArchiveSplitter)
        FArchiveSplitter->hide();
      FArchive.Panel->hide();
    }
  } else if (MakeArchivePanel() && !FArchive.Panel->isVisibleTo(FHost)) {
    if (FArchiveSplitter)
      FArchiveSplitter->show();
    FArchive.Panel->show();
  }
  return FArchive.Panel && FArchive.Panel->isVisibleTo(FHost);
}

void TKvContents::ArchiveEntrySelected() {
  if (!FArchive.Panel)
    return;
  const QString entry = FArchive.SelectedEntry();
  const ContentKind kind = entry.isEmpty() || !Examine ? ckNone : Examine->Classify(entry);
  // An entry without a kind, or an archive inside the archive, is not extracted; an empty path is
  // shown in its place.
  if (kind == ckNone || kind == ckArchive) {
    ShowEntryFile(QString());
    return;
  }
  // The entry comes out on the panel's worker; it is shown if still the one focused.
  FArchive.ExtractSelectedEntry([this, entry](const QString& file) {
    if (FArchive.SelectedEntry() == entry)
      ShowEntryFile(file);
  });
}

void TKvContents::ShowEntryFile(const QString& file) {
  // Pinned meanwhile, so showing the entry keeps the listing above it.
  FArchive.SetPinned(true);
  ShowFile(file);
  // The pin goes back to what the button says, so a listing the user did not pin can be hidden by
  // the next ordinary file.
  FArchive.SetPinned(FArchive.PinButtonDown());
}

// The listing result can arrive after a viewer has taken over the pane; it is then ignored.
void TKvContents::ArchiveListed(bool listed) {
  // An archive that could not be read at all leaves "No Preview", as any file of no kind does.
  if (listed || FCurrentKind != ckNone)
    return;
  ShowArchivePanel(false);
  if (FNoPreviewPanel)
    FNoPreviewPanel->setVisible(true);
}

int TKvContents::ArchiveHeight() const { return FArchive.Panel ? FArchive.Panel->height() : FArchiveHeight; }

// The height is stored even without a panel, and MakeArchivePanel applies it later. A value of 10
// is stored as 10 but gives a panel 30 high.
void TKvContents::SetArchiveHeight(int height) {
  FArchiveHeight = height;
  if (FArchive.Panel)
    FArchive.Panel->setFixedHeight(qMax(30, height));
}

// FCurrentKind is cleared before Retire, so a LoadFailed raised while the viewer is being emptied
// no longer matches the active viewer.
void TKvContents::FallBack(TContentsView* viewer) {
  EnableFileItems(nullptr);
  FCurrentKind = ckNone;
  if (FNoPreviewPanel)
    FNoPreviewPanel->setVisible(true);
  Retire(viewer);
  ShowSeparator();
}

// Hiding comes first so that the user does not see the viewer change to an empty path.
void TKvContents::Retire(TContentsView* viewer) {
  viewer->hide();
  viewer->LoadFile(QString());
  if (ViewerMenu)
    viewer->UnmergeMenu();
  if (ToolBar)
    viewer->UnmergeToolBar();
}

// Call this after items are merged or unmerged, since it goes by the action count: four actions
// hide the one at index 3, five show it.
void TKvContents::ShowSeparator() {
  if (!ViewerMenu)
    return;
  const QList<QAction*> items = ViewerMenu->actions();
  if (items.size() > 3)
    items[3]->setVisible(items.size() > 4);
}

void TKvContents::ReadSettings(const ProfileFile& ini) {
  ShowFix = ini.ReadBool(QStringLiteral("Custom"), QStringLiteral("ShowFix"), false);
  AnimeGif = ini.ReadBool(QStringLiteral("Custom"), QStringLiteral("AnimeGif"), true);
  ArcMaxSize = ini.ReadInteger(QStringLiteral("Custom"), QStringLiteral("ArcMaxSize"), 15);
}

void TKvContents::FileMenuClick(QAction* sender) {
  TContentsView* viewer = ActiveViewer();
  if (!viewer)
    return;
  if (sender == FSaveItem) {
    // The viewer is asked again at the click, as its answer may have changed since the items were
    // enabled.
    if (viewer->CanSave())
      viewer->Save();
  } else if (sender == FSaveAsItem) {
    if (viewer->CanSaveAs())
      viewer->SaveAs();
  } else if (sender == FPrintItem) {
    if (viewer->CanPrint())
      viewer->Print();
  }
}
