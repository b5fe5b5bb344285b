/*
 * Runs the slide show window around one picture request at a time: ShowIndex records it in the
 * FPending fields and starts the decoder, and OnDecoded displays the result and answers the
 * caller. The timer is single shot, so Timer1Timer asks for a picture and the next interval starts
 * once that picture has arrived. Menus and commands hold the timer back through FPauseDepth. Edits
 * change BaseImage and reach the screen through Redisplay. TFSlideWindowEx adds a bus endpoint
 * through which file paths arrive.
 */
#include "slideshow/USlideWindow.h"

#include "contents/BitmapOutput.h"
#include "contents/BitmapUtils.h"
#include "contents/ImageR.h"
#include "contents/UImageView.h"
#include "core/KvInstance.h"
#include "core/Useful_R.h"
#include "platform/FileName.h"
#include "platform/InstanceBus.h"
#include "platform/KvError.h"
#include "platform/ProfileFile.h"
#include "slideshow/SlideSetupDialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kWindowSection = QStringLiteral("SlideShow.Window");
const QString kCustomSection = QStringLiteral("SlideShow.Custom");
const QString kNoFiles = QStringLiteral("表示出来るファイルがありません。");
constexpr int kPanelHeight = 22;
// One row more than the panel's height, so the panel stays while the pointer is on it.
constexpr int kPanelHotZone = 23;
// The pointer must move more than this on one axis before a press counts as a drag: 5 pixels do
// not, 6 do.
constexpr int kDragSlop = 5;
constexpr int kHandle = 7;

Qt::CursorShape CursorFor(SlideRules::Hit hit) {
  using H = SlideRules::Hit;
  switch (hit) {
    case H::Inside: return Qt::SizeAllCursor;
    case H::Left:
    case H::Right: return Qt::SizeHorCursor;
    case H::Top:
    case H::Bottom: return Qt::SizeVerCursor;
    case H::TopLeft:
    case H::BottomRight: return Qt::SizeFDiagCursor;
    case H::TopRight:
    case H::BottomLeft: return Qt::SizeBDiagCursor;
    case H::None: break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

// Pauses the slide timer for its lifetime; a step's timer start during the
// pause is kept for the resume.
class TFSlideWindow::TimerPause {
public:
  explicit TimerPause(TFSlideWindow* window) : w_(window) {
    // Pauses nest, and only the outermost stops the timer. FTimerMs is left alone, since it tells
    // the end of the pause whether to start again.
    if (w_->FPauseDepth++ == 0) {
      w_->FPausedActive = w_->FTimerMs > 0;
      w_->Timer1->stop();
    }
  }
  ~TimerPause() {
    // The wait starts over with its full length, however much had passed. The QPointer is null if
    // the window was deleted during the pause, for instance while a modal dialog ran.
    if (w_ && --w_->FPauseDepth == 0 && w_->FTimerMs > 0)
      w_->Timer1->start(w_->FTimerMs);
  }
  TimerPause(const TimerPause&) = delete;
  TimerPause& operator=(const TimerPause&) = delete;

private:
  QPointer<TFSlideWindow> w_;
};

TFSlideWindow::TFSlideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("FSlideWindow"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(kNoFiles);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(200, 70);
  resize(320, 262);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(kPanelHeight);
  Panel1->setAutoFillBackground(true);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(Panel1);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setIconSize(QSize(16, 16));
  // The tool bar and the picture take no focus, so keys reach the window's own keyPressEvent.
  ToolBar1->setFocusPolicy(Qt::NoFocus);
  panelLayout->addWidget(ToolBar1);
  layout->addWidget(Panel1);

  ImageBox1 = new TImageBox(this);
  ImageBox1->setObjectName(QStringLiteral("ImageBox1"));
  ImageBox1->setFocusPolicy(Qt::NoFocus);
  ImageBox1->SetScrollBars(false);
  QPalette black = ImageBox1->palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::Base, Qt::black);
  ImageBox1->setPalette(black);
  ImageBox1->viewport()->setPalette(black);
  ImageBox1->viewport()->setAutoFillBackground(true);
  ImageBox1->SetCenter(true);
  ImageBox1->SetStretch(soNone);
  ImageBox1->SetDragScroll(true);
  // Without tracking, moves arrive only while a button is held. The full screen panel and the
  // cursor over a selection need them at other times too.
  ImageBox1->Image()->setMouseTracking(true);
  ImageBox1->viewport()->setMouseTracking(true);
  // The picture and the area around it are separate widgets, and eventFilter treats them
  // differently.
  ImageBox1->Image()->installEventFilter(this);
  ImageBox1->viewport()->installEventFilter(this);
  ImageBox1->Image()->OnPaint = [this](TImageR* sender, QPainter& canvas) { TrimPaint(sender, canvas); };
  layout->addWidget(ImageBox1, 1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // The timer must not fire again while a picture is still being decoded. The callback in
  // Timer1Timer starts the next wait.
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TFSlideWindow::Timer1Timer);

  FDecoder = new TSlideDecoder(this);
  connect(FDecoder, &TSlideDecoder::Decoded, this, &TFSlideWindow::OnDecoded);

  // Tool buttons.
  const auto button = [this](const char* name, QStyle::StandardPixmap icon, const QString& hint, int tag) {
    QAction* action = ToolBar1->addAction(style()->standardIcon(icon), hint);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, tag] { Execute(tag); });
    return action;
  };
  btnList = button("btnList", QStyle::SP_FileDialogListView, QStringLiteral("メニュー(Alt+F)"), 8);
  ToolBar1->addSeparator();
  btnRevers = button("btnRevers", QStyle::SP_MediaSeekBackward, QStringLiteral("リバース再生(R)"), 1);
  btnStop = button("btnStop", QStyle::SP_MediaStop, QStringLiteral("停止(S)"), 2);
  btnPlay = button("btnPlay", QStyle::SP_MediaPlay, QStringLiteral("再生(P)"), 3);
  // The group is exclusive, so checking one of the three buttons releases the others. setChecked
  // does not emit triggered, so code can set the state without running a command.
  FPlayGroup = new QActionGroup(this);
  for (QAction* action : {btnRevers, btnStop, btnPlay}) {
    action->setCheckable(true);
    FPlayGroup->addAction(action);
  }
  ToolBar1->addSeparator();
  btnFirst = button("btnFirst", QStyle::SP_MediaSkipBackward, QStringLiteral("先頭に移動(F)"), 4);
  btnPrev = button("btnPrev", QStyle::SP_ArrowLeft, QStringLiteral("前に戻る(B)"), 5);
  btnNext = button("btnNext", QStyle::SP_ArrowRight, QStringLiteral("次に進む(N)"), 6);
  btnLast = button("btnLast", QStyle::SP_MediaSkipForward, QStringLiteral("最後に移動(L)"), 7);
  // Nothing is shown yet. UpdateButtons enables them once there is a current picture.
  for (QAction* action : {btnFirst, btnPrev, btnNext, btnLast})
    action->setEnabled(false);

  // The menu.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TFSlideWindow::FileMenuAboutToShow);
  connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
    // The pause taken when the menu opened ends once its command has run.
    QTimer::singleShot(0, this, [this] {
      // Pairs with the increment in FileMenuAboutToShow. After PressStop FTimerMs is 0, so a show
      // that was stopped meanwhile stays stopped.
      if (FPauseDepth > 0 && --FPauseDepth == 0 && FTimerMs > 0)
        Timer1->start(FTimerMs);
    });
  });
  // The two handlers number their commands separately: tag 1 saves in one and undoes in the other.
  const auto option = [this](int tag) { MenuOptionClick(tag); };
  const auto edit = [this](int tag) { MenuEditClick(tag); };
  mnFileList = PopupMenu1->addMenu(QStringLiteral("ファイルリスト(&F)"));
  mnFileList->setObjectName(QStringLiteral("mnFileList"));
  PopupMenu1->addSeparator();
  mnSaveAs = Item(PopupMenu1, "mnSaveAs", QStringLiteral("名前を付けて保存(&A)..."), 1, option);
  mnSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  mnPrint = Item(PopupMenu1, "mnPrint", QStringLiteral("印刷(&P)..."), 2, option);
  mnPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  PopupMenu1->addSeparator();
  mnEdit = PopupMenu1->addMenu(QStringLiteral("編集(&E)"));
  mnEdit->setObjectName(QStringLiteral("mnEdit"));
  mnEdit->menuAction()->setEnabled(false);
  mnUndo = Item(mnEdit, "mnUndo", QStringLiteral("元に戻す(&U)"), 1, edit);
  mnUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  mnEdit->addSeparator();
  mnTliming = Item(mnEdit, "mnTliming", QStringLiteral("トリミング(&T)"), 2, edit);
  // A checkable action changes its state before it emits triggered, so the handlers read
  // isChecked() as the state wanted.
  mnTliming->setCheckable(true);
  mnTliming->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  mnZoomIn = Item(mnEdit, "mnZoomIn", QStringLiteral("拡大(&Z)"), 3, edit);
  // The keypad modifier ties this shortcut to the plus key of the numeric pad.
  mnZoomIn->setShortcut(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus));
  mnZoomOut = Item(mnEdit, "mnZoomOut", QStringLiteral("縮小(&R)"), 4, edit);
  mnZoomOut->setShortcut(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus));
  mnEdit->addSeparator();
  mnMono = Item(mnEdit, "mnMono", QStringLiteral("モノクロ 2 階調(&B)"), 11, edit);
  mnGrayScale = Item(mnEdit, "mnGrayScale", QStringLiteral("グレースケール(&G)"), 12, edit);
  mnSepia = Item(mnEdit, "mnSepia", QStringLiteral("セピア(&S)"), 13, edit);
  mnNega = Item(mnEdit, "mnNega", QStringLiteral("ネガフィルム(&N)"), 14, edit);
  mnEdit->addSeparator();
  mn90turn = Item(mnEdit, "mn90turn", QStringLiteral("90度回転(&9)"), 21, edit);
  mn180turn = Item(mnEdit, "mn180turn", QStringLiteral("180度回転(&1)"), 22, edit);
  mn270turn = Item(mnEdit, "mn270turn", QStringLiteral("270度回転(&2)"), 23, edit);
  mnHorzTurn = Item(mnEdit, "mnHorzTurn", QStringLiteral("水平反転(&F)"), 24, edit);
  mnVertTurn = Item(mnEdit, "mnVertTurn", QStringLiteral("垂直反転(&V)"), 25, edit);
  PopupMenu1->addSeparator();
  mnFullScreen = Item(PopupMenu1, "mnFullScreen", QStringLiteral("フルスクリーン(&S)"), 3, option);
  mnStretch = Item(PopupMenu1, "mnStretch", QStringLiteral("ウインドウ内に収める(&W)"), 4, option);
  mnFit = Item(PopupMenu1, "mnFit", QStringLiteral("画像サイズに合わせる(&I)"), 5, option);
  for (QAction* action : {mnFullScreen, mnStretch, mnFit})
    action->setCheckable(true);
  mnSize = PopupMenu1->addMenu(QStringLiteral("サイズ指定(&Z)"));
  mnSize->setObjectName(QStringLiteral("mnSize"));
  // The tags must match the range SizeChoice accepts. The caption is made from its result, so a
  // changed size shows up in the menu by itself.
  for (int tag = 1; tag <= 7; ++tag) {
    const QSize size = SlideRules::SizeChoice(tag);
    const QString caption = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    Item(mnSize, "", caption, tag, [this](int t) {
      MenuSizeClick(t);
    })->setObjectName(QStringLiteral("mnSize%1").arg(tag));
  }
  PopupMenu1->addSeparator();
  mnClipbrd = Item(PopupMenu1, "mnClipbrd", QStringLiteral("クリップボードにコピー(&B)"), 6, option);
  mnWallPaper = Item(PopupMenu1, "mnWallPaper", QStringLiteral("壁紙に設定(&L)"), 7, option);
  PopupMenu1->addSeparator();
  mnSetup = Item(PopupMenu1, "mnSetup", QStringLiteral("設定(&T)..."), 8, option);
  mnExit = Item(PopupMenu1, "mnExit", QStringLiteral("終了(&X)"), 9, option);
  // The short cuts work while the menu is closed.
  for (QAction* action : {mnSaveAs, mnPrint, mnUndo, mnTliming, mnZoomIn, mnZoomOut}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
}

TFSlideWindow::~TFSlideWindow() {
  // Timer and decoder are stopped before the members they work on go away. The window part still
  // exists here, so SaveSettings can read its position and size.
  Timer1->stop();
  FDecoder->Cancel();
  if (!FSettingsFile.isEmpty())
    SaveSettings();
}

QAction* TFSlideWindow::Item(QMenu* menu, const char* name, const QString& caption, int tag,
                             const std::function<void(int)>& handler) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  action->setData(tag);
  // The handler is captured by value because the constructor's local lambdas are gone by the time
  // a command is chosen.
  connect(action, &QAction::triggered, this, [handler, tag] { handler(tag); });
  return action;
}

QStringList TFSlideWindow::Files() const {
  QStringList files;
  for (const auto& entry : FList.Entries())
    files.append(entry.path);
  return files;
}

// FTimerMs is 0 while a timer step waits for its picture, so FStepping has to count as playing
// too.
bool TFSlideWindow::Playing() const { return FTimerMs > 0 || FStepping; }

// The bitmap held by the image control, with edits and zoom applied. BaseImage is the same picture
// before zooming.
QImage TFSlideWindow::Displayed() const { return ImageBox1->Image()->Bitmap(); }

void TFSlideWindow::SetSettingsFile(const QString& path) {
  FSettingsFile = path;
  if (!path.isEmpty())
    LoadSettings();
}

void TFSlideWindow::LoadSettings() {
  ProfileFile ini(FSettingsFile);
  const int left = ini.ReadInteger(kWindowSection, QStringLiteral("Left"), 348);
  const int top = ini.ReadInteger(kWindowSection, QStringLiteral("Top"), 226);
  const int width = ini.ReadInteger(kWindowSection, QStringLiteral("Width"), 328);
  const int height = ini.ReadInteger(kWindowSection, QStringLiteral("Height"), 289);
  // The stored bounds include the window frame, as SaveSettings writes them.
  SetFrameBounds(QRect(left, top, width, height));
  // Going through ParseInterval turns a stored 0 or negative time into 2, which keeps the timer
  // from getting a useless interval.
  Interval = SlideRules::ParseInterval(QString::number(ini.ReadInteger(kCustomSection, QStringLiteral("Time"), 2)), 2);
  RepeatPlay = ini.ReadBool(kCustomSection, QStringLiteral("Repeat"), true);
  SubDir = ini.ReadBool(kCustomSection, QStringLiteral("SubDir"), false);
  ShowFileMenu = ini.ReadBool(kCustomSection, QStringLiteral("ShowFLMenu"), true);
  FDecoder->AutoSusie = ini.ReadBool(kCustomSection, QStringLiteral("Susie"), true);
  // The decoder and the image box each hold this setting and must agree.
  ImageBox1->SetSusie(FDecoder->AutoSusie);
  SetStretch(ini.ReadBool(kCustomSection, QStringLiteral("Stretch"), false));
  SetFit(ini.ReadBool(kCustomSection, QStringLiteral("Fit"), false));
  SetTrimming(ini.ReadBool(kCustomSection, QStringLiteral("Tliming"), false));
  // Full screen is entered when the window is first shown.
  FReadFullScreen = ini.ReadBool(kCustomSection, QStringLiteral("FullScreen"), false);
}

void TFSlideWindow::SaveSettings() {
  ProfileFile ini(FSettingsFile);
  ProfileUpdate update(ini);
  // In full screen the window's own bounds are those of the screen, so the ones kept by
  // SetFullScreen are written.
  QRect bounds = FFullScreen ? FNormalBounds : QRect(pos(), size() + FrameExtent());
  if (bounds.isValid()) {
    ini.WriteInteger(kWindowSection, QStringLiteral("Left"), bounds.left());
    ini.WriteInteger(kWindowSection, QStringLiteral("Top"), bounds.top());
    ini.WriteInteger(kWindowSection, QStringLiteral("Width"), bounds.width());
    ini.WriteInteger(kWindowSection, QStringLiteral("Height"), bounds.height());
  }
  // SubDir, ShowFLMenu and Susie are read by LoadSettings but not written here.
  ini.WriteInteger(kCustomSection, QStringLiteral("Time"), Interval);
  ini.WriteBool(kCustomSection, QStringLiteral("Fit"), FFit);
  ini.WriteBool(kCustomSection, QStringLiteral("FullScreen"), FFullScreen);
  ini.WriteBool(kCustomSection, QStringLiteral("Stretch"), FStretch);
  ini.WriteBool(kCustomSection, QStringLiteral("Tliming"), FTrimming);
  ini.WriteBool(kCustomSection, QStringLiteral("Repeat"), RepeatPlay);
}

// ---- Showing files

void TFSlideWindow::ReceiveFile(const QString& path) {
  // Building the list can take a while, and the timer must not start a step in the middle of it.
  TimerPause pause(this);
  const QStringList sources = TSlidePlayList::SourcesFor(path, SubDir);
  TImageR* image = ImageBox1->Image();
  Done carried;
  if (FList.BuildList(sources, [image](const QString& file) { return image->IsSupported(file); })) {
    // A new list: whatever was being decoded for the old one is dropped,
    // and a timer step waiting for it goes on with the new file.
    FDecoder->Cancel();
    FPending = false;
    // Clearing FPending hides the old request from ShowIndex, which would otherwise take over its
    // callback. It is therefore taken out here and handed on as the new request's own.
    carried = std::exchange(FPendingDone, {});
    RebuildFileMenu();
  }
  // If the path is not in the list, the negative index is clamped to the first file.
  ShowIndex(FList.IndexOf(path), Reverse ? -1 : 1, std::move(carried));
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

// Asks for the picture at index. done gets true once a picture is shown and false if there is
// nothing to do. direction tells OnDecoded which neighbour to try if the file cannot be read and
// which one to decode ahead.
void TFSlideWindow::ShowIndex(int index, int direction, Done done) {
  const int count = FList.Count();
  if (count == 0) {
    if (done)
      done(false);
    Q_EMIT StepDone(false);
    return;
  }
  // Callers may step past either end. At the last picture "next" comes back to the current index
  // and ends in the check for an unchanged picture.
  index = qBound(0, index, count - 1);
  if (FPending && index == FPendingIndex) {
    // Already on its way; the newer caller hears when it arrives.
    if (done)
      FPendingDone = std::move(done);
    return;
  }
  // Only without a pending request does the current picture mean nothing to do. While another is
  // on its way, asking for the current one replaces that request. A timer step in a list of one
  // file also lands here, gets false and stops the show.
  if (!FPending && index == FList.Current) {
    if (done)
      done(false);
    Q_EMIT StepDone(false);
    return;
  }
  // A timer step overtaken by a key goes on once the newer picture shows.
  if (!done && FPending)
    done = std::move(FPendingDone);
  else if (FPending && FPendingDone)
    std::exchange(FPendingDone, {})(false);
  // The request is recorded before the decoder is called, because OnDecoded compares its answer
  // with these fields.
  FPending = true;
  FPendingIndex = index;
  FPendingDirection = direction;
  FPendingPath = FList.Path(index);
  FPendingDone = std::move(done);
  // With stretch on the decoder gets the viewport size to draw for, otherwise an empty size and no
  // scaling.
  FDecoder->SetControl(FStretch ? ImageBox1->viewport()->size() : QSize(), FStretch ? soReduceFix : soNone);
  FDecoder->Show(FPendingPath);
}

void TFSlideWindow::OnDecoded(const QString& path, const QImage& bitmap, const QImage& drawn, PictureOutcome outcome) {
  // A result for a request that has since been replaced or dropped no longer matches and is
  // ignored.
  if (!FPending || path != FPendingPath)
    return;
  // The request is closed before anything else runs, since the callback, a StepDone listener or
  // the retry below may start a new one.
  FPending = false;
  Done done = std::move(FPendingDone);
  // A moved-from std::function has no defined content, so it is emptied explicitly.
  FPendingDone = {};
  // The position is looked up again by path because the list may have changed during decoding.
  const int index = FList.IndexOf(path);
  if (index < 0)
    return;
  if (outcome) {
    // Both start as the same picture. Edits change BaseImage, and FLoadedImage keeps the loaded
    // state for undo.
    BaseImage = bitmap;
    FLoadedImage = bitmap;
    Zoom = SlideRules::kZoomNormal;
    // The selection is in screen coordinates of the old picture and means nothing for the new one.
    FHasSelection = false;
    ImageBox1->Image()->SetBitmap(bitmap, drawn);
    FList.Current = index;
    FitWindow();
    UpdateCaption();
    mnEdit->menuAction()->setEnabled(true);
    UpdateButtons();
    const int count = FList.Count();
    // Decodes the likely next picture early, wrapping at the ends. With 5 files, going backward
    // from index 0 gives (0 + 4) % 5 = 4.
    if (count > 1)
      FDecoder->Ahead(FList.Path(FPendingDirection < 0 ? (index + count - 1) % count : (index + 1) % count));
    if (done)
      done(true);
    Q_EMIT StepDone(true);
    return;
  }
  // Unreadable (or gone since the list was made): it leaves the list and the menu.
  FList.Remove(index);
  RebuildFileMenu();
  UpdateButtons();
  // After the removal the following file has taken over this index, so going forward tries index
  // again and going backward index - 1. If index 2 fails, that is the new 2 or 1. Each failure
  // shortens the list, so the retries come to an end.
  ShowIndex(FPendingDirection >= 0 ? index : index - 1, FPendingDirection, std::move(done));
}

void TFSlideWindow::UpdateButtons() {
  // Current is negative while nothing is shown, which leaves all four buttons disabled.
  const int current = FList.Current;
  const int count = FList.Count();
  btnFirst->setEnabled(current > 0);
  btnPrev->setEnabled(current > 0);
  btnNext->setEnabled(current >= 0 && current < count - 1);
  btnLast->setEnabled(current >= 0 && current < count - 1);
}

void TFSlideWindow::UpdateCaption() {
  // Until a picture is shown the title keeps the "no files" text set in the constructor.
  if (FList.Current < 0 || FList.Current >= FList.Count())
    return;
  setWindowTitle(SlideRules::Caption(FList.Current, FList.Count(),
                                     FileName::Display(TSlidePlayList::NameOf(FList.Path(FList.Current))),
                                     BaseImage.size(), SlideRules::ZoomPercent(Zoom)));
}

void TFSlideWindow::RebuildFileMenu() {
  // clear() removes the entries, but the sub-menus are child widgets of their own and would pile
  // up with each rebuild if they were not deleted.
  mnFileList->clear();
  for (QMenu* sub : mnFileList->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
    delete sub;
  if (!ShowFileMenu)
    return;
  QHash<QString, QMenu*> groups;
  for (const QString& group : FList.Groups())
    if (!group.isEmpty()) {
      QMenu* sub = mnFileList->addMenu(FileName::Display(group));
      sub->setObjectName(QStringLiteral("SubDir"));
      groups.insert(group, sub);
    }
  for (const auto& entry : FList.Entries()) {
    // Files without a group go straight into the list menu, the others into the sub-menu created
    // for their group above.
    QMenu* menu = entry.group.isEmpty() ? mnFileList : groups.value(entry.group);
    QAction* item = menu->addAction(FileName::Display(TSlidePlayList::NameOf(entry.path)));
    item->setCheckable(true);
    item->setData(entry.path);
    // The entry remembers the path, not the index, because removing an unreadable file shifts the
    // indices behind it.
    const QString path = entry.path;
    connect(item, &QAction::triggered, this, [this, path] { ShowIndex(FList.IndexOf(path), 1); });
  }
}

void TFSlideWindow::FileMenuAboutToShow() {
  // The matching decrement is in the aboutToHide handler set up by the constructor.
  ++FPauseDepth;
  if (FPauseDepth == 1)
    Timer1->stop();
  const QString current = FList.Current >= 0 ? FList.Path(FList.Current) : QString();
  // findChildren searches the sub-menus as well. The entries that open a sub-menu are not
  // checkable and are skipped.
  for (QAction* item : mnFileList->findChildren<QAction*>())
    if (item->isCheckable())
      item->setChecked(item->data().toString() == current);
  mnFileList->menuAction()->setEnabled(!mnFileList->actions().isEmpty());
}

// ---- Playing

void TFSlideWindow::SetTimerInterval(int ms) {
  // The interval is recorded even during a pause, and whoever ends the pause starts the timer from
  // it. 0 means no timer.
  FTimerMs = ms;
  if (ms > 0 && FPauseDepth == 0)
    Timer1->start(ms);
  else
    Timer1->stop();
}

void TFSlideWindow::PressStop() {
  btnStop->setChecked(true);
  // A new token makes the callback of a waiting step do nothing. A picture still being decoded
  // will appear, but it no longer restarts the timer.
  ++FStepToken;
  FStepping = false;
  SetTimerInterval(0);
}

// One step of the show, run by the timer and also directly by Execute, so pressing play moves on
// at once instead of waiting an interval.
void TFSlideWindow::Timer1Timer() {
  SetTimerInterval(0);
  const int count = FList.Count();
  const quint64 token = ++FStepToken;
  FStepping = true;
  // Runs when the requested picture has arrived or the request has failed. An outdated token means
  // stop was pressed or a newer step began, and that one now controls the timer.
  const auto after = [this, token](bool ok, bool atEnd) {
    if (token != FStepToken)
      return;
    FStepping = false;
    // Without repeat, the last picture in the playing direction is still shown and the show stops
    // after it.
    if (!RepeatPlay && atEnd)
      ok = false;
    if (ok)
      SetTimerInterval(Interval * 1000);
    else
      PressStop();
  };
  // At either end the target wraps around: with 12 files, index 11 leads to 0 forward and index 0
  // to 11 in reverse. With an empty list ShowIndex answers false, which stops the show.
  if (Reverse) {
    const int target = FList.Current <= 0 ? count - 1 : FList.Current - 1;
    // The end is judged when the picture arrives, not now, because unreadable files may have been
    // dropped on the way.
    ShowIndex(target, -1, [this, after](bool ok) { after(ok, FList.Current <= 0); });
  } else {
    const int target = FList.Current + 1 >= count ? 0 : FList.Current + 1;
    ShowIndex(target, 1, [this, after](bool ok) { after(ok, FList.Current + 1 >= FList.Count()); });
  }
}

void TFSlideWindow::Execute(int tag) {
  switch (tag) {
    case 1:
    case 3:
      Reverse = tag == 1;
      (tag == 1 ? btnRevers : btnPlay)->setChecked(true);
      // If the show is already running, only the direction changes, and the wait in progress goes
      // on.
      if (!Playing())
        Timer1Timer();
      break;
    case 2: PressStop(); break;
    // First searches forward and last searches backward, so an unreadable file at the end of the
    // list leads inward to the next one.
    case 4: ShowIndex(0, 1); break;
    case 5: ShowIndex(FList.Current - 1, -1); break;
    case 6: ShowIndex(FList.Current + 1, 1); break;
    case 7: ShowIndex(FList.Count() - 1, -1); break;
    case 8: OpenMenuUnderToolBar(); break;
    default: break;
  }
}

void TFSlideWindow::OpenMenuUnderToolBar() {
  // In full screen the panel lies over the top of the image box, so the menu opens below it. In a
  // normal window the image box already begins under the panel.
  const int y = FFullScreen && Panel1->isVisible() ? kPanelHeight : 0;
  PopupAt(ImageBox1->mapToGlobal(QPoint(0, y)));
}

void TFSlideWindow::PopupAt(QPoint global) { PopupMenu1->popup(global); }

// ---- Keys and mouse

void TFSlideWindow::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }

void TFSlideWindow::FormKeyDown(QKeyEvent* event) {
  // Without the keypad flag, Enter on the numeric pad counts as a key without modifiers.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (mods == Qt::AltModifier && key == Qt::Key_F) {
    OpenMenuUnderToolBar();
    return;
  }
  if ((mods == Qt::ShiftModifier && key == Qt::Key_F10) || (mods == Qt::NoModifier && key == Qt::Key_Menu)) {
    OpenMenuUnderToolBar();
    return;
  }
  // Ignoring other combinations leaves them to the parent.
  if (mods != Qt::NoModifier) {
    event->ignore();
    return;
  }
  switch (key) {
    case Qt::Key_Escape: close(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_N: Execute(6); break;
    case Qt::Key_B: Execute(5); break;
    case Qt::Key_F: Execute(4); break;
    case Qt::Key_L: Execute(7); break;
    // trigger() also checks the button, as a click would, and the connected action then calls
    // Execute.
    case Qt::Key_P: btnPlay->trigger(); break;
    case Qt::Key_R: btnRevers->trigger(); break;
    case Qt::Key_S: btnStop->trigger(); break;
    default: event->ignore(); break;
  }
}

bool TFSlideWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ImageBox1->Image() || watched == ImageBox1->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == ImageBox1->viewport()) {
          // Outside the picture: only the menu, the panel and closing.
          if (event->type() == QEvent::MouseMove)
            ShowPanelFor(ImageBox1->mapFromGlobal(mouse->globalPosition().toPoint()).y());
          else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton)
            PopupAt(mouse->globalPosition().toPoint());
          else if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton && !FTrimming)
            close();
          return false;
        }
        ImageMouse(mouse, event->type());
        // While trimming, the event is swallowed so that the image control does not act on the
        // same mouse movement.
        return FTrimming;
      }
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Shows or hides the panel in full screen by the pointer's height in the image box.
void TFSlideWindow::ShowPanelFor(int y) {
  if (!FFullScreen)
    return;
  const bool show = y < kPanelHotZone;
  if (show != Panel1->isVisible()) {
    Panel1->setVisible(show);
    if (show) {
      // The panel is outside the layout in full screen, so it is placed by hand and raised above
      // the picture.
      Panel1->setGeometry(0, 0, width(), kPanelHeight);
      Panel1->raise();
    }
  }
}

// Handles the mouse on the picture itself. With trimming off there is just closing and the menu.
// With trimming on, press, move and release draw, shift or resize the selection, and a double
// click inside it crops.
void TFSlideWindow::ImageMouse(QMouseEvent* event, QEvent::Type type) {
  TImageR* image = ImageBox1->Image();
  const QPoint at = event->position().toPoint();
  if (type == QEvent::MouseMove)
    ShowPanelFor(image->mapTo(ImageBox1, at).y());
  if (!FTrimming) {
    if (type == QEvent::MouseButtonDblClick && event->button() == Qt::LeftButton)
      close();
    else if (type == QEvent::MouseButtonRelease && event->button() == Qt::RightButton)
      PopupAt(event->globalPosition().toPoint());
    return;
  }
  using SlideRules::Hit;
  switch (type) {
    case QEvent::MouseButtonDblClick:
      if (event->button() != Qt::LeftButton)
        break;
      // A double click is followed by one more release. Clearing FPressed makes that release do
      // nothing.
      FPressed = false;
      FDragging = false;
      if (!FHasSelection)
        close();
      else if (FSelection.contains(at))
        Crop();
      break;
    case QEvent::MouseButtonPress:
      if (event->button() != Qt::LeftButton)
        break;
      FPressed = true;
      FDragging = false;
      FDragStart = at;
      // Decides for the whole drag which part of the selection is held, so the pointer may leave
      // that spot while dragging.
      FGrabbed = FHasSelection ? SlideRules::HitTest(FSelection, at) : Hit::None;
      if (FGrabbed == Hit::None) {
        // Pressing outside the selection starts a new one as a 1x1 rectangle pulled by its lower
        // right corner. On release, the width of 1 tells this case from a grabbed corner.
        FGrabbed = Hit::BottomRight;
        FDragFrom = QRect(at, at);
      } else {
        FDragFrom = FSelection;
      }
      FDragRect = FDragFrom;
      break;
    case QEvent::MouseMove:
      if (!FPressed) {
        image->setCursor(CursorFor(FHasSelection ? SlideRules::HitTest(FSelection, at) : Hit::None));
        break;
      }
      // Once set, FDragging stays on until release, so moving back near the start does not cancel
      // the drag.
      if (!FDragging &&
          (std::abs(at.x() - FDragStart.x()) > kDragSlop || std::abs(at.y() - FDragStart.y()) > kDragSlop))
        FDragging = true;
      if (FDragging) {
        // Each move is worked out from the rectangle at the press and limited to the area where
        // the picture is drawn.
        FDragRect = SlideRules::Dragged(FDragFrom, FGrabbed, at - FDragStart, image->DestRect());
        image->update();
      }
      break;
    case QEvent::MouseButtonRelease:
      if (event->button() == Qt::RightButton) {
        PopupAt(event->globalPosition().toPoint());
        break;
      }
      if (event->button() != Qt::LeftButton || !FPressed)
        break;
      FPressed = false;
      if (FDragging) {
        FSelection = FDragRect;
        // A drag that ends outside the picture is clipped to nothing and leaves no selection.
        FHasSelection = !FSelection.isEmpty();
      } else if (FGrabbed == Hit::BottomRight && FDragFrom.width() == 1) {
        // A click beside the selection drops it.
        FHasSelection = false;
      }
      FDragging = false;
      image->update();
      break;
    default: break;
  }
}

void TFSlideWindow::TrimPaint(TImageR*, QPainter& canvas) {
  if (!FTrimming)
    return;
  // During a drag the rectangle under way is drawn. FSelection changes only on release.
  const QRect rect = FDragging ? FDragRect : (FHasSelection ? FSelection : QRect());
  if (rect.isEmpty())
    return;
  canvas.save();
  canvas.setBrush(Qt::NoBrush);
  // White dots over a black line keep the outline visible on both dark and light pictures.
  canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  canvas.drawRect(rect);
  canvas.setPen(QPen(Qt::white, 1, Qt::DotLine));
  canvas.drawRect(rect);
  if (!FDragging) {
    // The handles are 7 pixels wide and sit 3 inside the outline. With rect.right() at 100, r is
    // 91 and the handle covers 91 to 97, leaving 98 to 100 free.
    const int l = rect.left() + 3, r = rect.right() - 3 - kHandle + 1;
    const int t = rect.top() + 3, b = rect.bottom() - 3 - kHandle + 1;
    const int mx = rect.left() + rect.width() / 2 - kHandle / 2;
    const int my = rect.top() + rect.height() / 2 - kHandle / 2;
    for (QPoint p : {QPoint(l, t), QPoint(mx, t), QPoint(r, t), QPoint(l, my), QPoint(r, my), QPoint(l, b),
                     QPoint(mx, b), QPoint(r, b)})
      canvas.fillRect(QRect(p, QSize(kHandle, kHandle)), Qt::black);
  }
  canvas.restore();
}

// Cuts BaseImage, not the zoomed bitmap, so no detail is lost at a small zoom. CropRect converts
// the selection from screen pixels to pixels of BaseImage.
void TFSlideWindow::Crop() {
  TImageR* image = ImageBox1->Image();
  const QRect part = SlideRules::CropRect(FSelection, image->DestRect(), image->Bitmap().size(),
                                          SlideRules::ZoomPercent(Zoom), BaseImage.size());
  // The selection belongs to the picture before the cut. Redisplay repaints without it, even if
  // there was nothing to cut.
  FHasSelection = false;
  if (!part.isEmpty())
    BaseImage = BaseImage.copy(part);
  Redisplay();
}

// ---- Options

void TFSlideWindow::MenuOptionClick(int tag) {
  // Covers the dialogs opened below, so no slide changes while one is open. After close() has
  // stopped the show, FTimerMs is 0 and the end of the pause starts nothing.
  TimerPause pause(this);
  const bool hasImage = FList.Current >= 0 && !BaseImage.isNull();
  switch (tag) {
    case 1:
      if (hasImage)
        SaveAs();
      break;
    case 2:
      if (hasImage)
        Print();
      break;
    case 3: SetFullScreen(mnFullScreen->isChecked()); break;
    case 4:
      SetStretch(mnStretch->isChecked());
      // SetStretch does not resize the window, as it also runs while settings are loaded, so the
      // new fit is made here.
      FitWindow();
      break;
    case 5:
      SetFit(mnFit->isChecked());
      FitWindow();
      break;
    case 6:
      if (hasImage)
        CopyToClipboard(Displayed());
      break;
    case 7:
      if (hasImage) {
        try {
          SetWallpaper(Displayed(), QStringLiteral("Kivo.bmp"));
        } catch (const KvError& error) {
          ShowWarning(error.message());
        }
      }
      break;
    case 8: Setup(); break;
    case 9: close(); break;
    default: break;
  }
}

// Saves the displayed bitmap, so edits and zoom end up in the file. The current file supplies the
// suggested name and type.
void TFSlideWindow::SaveAs() {
  const QString current = FList.Path(FList.Current);
  QString fileName = current;
  int type = TFImageView::SaveTypeFor(current);
  if (!SaveFileDialog(fileName, TFImageView::SaveFilter, type))
    return;
  if (!TFImageView::SaveAsType(Displayed(), fileName, type))
    ShowWarning(QStringLiteral("保存に失敗しました。"));
}

void TFSlideWindow::Print() {
  if (!PrinterSetup(this))
    return;
  // Works on a local QImage, so changes made to it for printing do not reach the screen.
  QImage bitmap = Displayed();
  if (!PrintLayoutDialog(bitmap, PrintFill, this))
    return;
  PrintBitmap(bitmap, FileName::Display(TSlidePlayList::NameOf(FList.Path(FList.Current))), PrintFill);
}

void TFSlideWindow::Setup() {
  TSlideSetupDialog dialog(Interval, RepeatPlay, this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  // The wait in progress resumes with its old length because FTimerMs is not changed here. The new
  // interval applies from the next step.
  Interval = dialog.Interval(Interval);
  RepeatPlay = dialog.Repeat();
}

// What the frame adds around the client area: 336x301 outside and 320x262 inside give 16x39.
QSize TFSlideWindow::FrameExtent() const { return frameGeometry().size() - geometry().size(); }

void TFSlideWindow::SetFrameBounds(const QRect& bounds) {
  move(bounds.topLeft());
  // resize() takes the client size, while bounds include the frame.
  resize(bounds.size() - FrameExtent());
}

void TFSlideWindow::SetFullScreen(bool on) {
  // With nothing to switch, just the menu's check mark is brought into line.
  if (on == FFullScreen) {
    mnFullScreen->setChecked(on);
    return;
  }
  // Set before the window changes, because resizeEvent and FitWindow look at this flag on the way.
  FFullScreen = on;
  auto* box = static_cast<QVBoxLayout*>(layout());
  if (on) {
    // Must be taken before showFullScreen changes the geometry. It serves both the way back and
    // SaveSettings.
    FNormalBounds = QRect(pos(), size() + FrameExtent());
    // Outside the layout the panel takes no room from the picture, and ShowPanelFor can lay it
    // over the top edge.
    box->removeWidget(Panel1);
    Panel1->hide();
    ImageBox1->setFrameShape(QFrame::NoFrame);
    showFullScreen();
  } else {
    showNormal();
    // Position 0 puts the panel back above the image box.
    box->insertWidget(0, Panel1);
    Panel1->show();
    ImageBox1->setFrameShape(QFrame::StyledPanel);
    if (FNormalBounds.isValid())
      SetFrameBounds(FNormalBounds);
  }
  mnFullScreen->setChecked(on);
  UpdateSizeMenu();
  FitWindow();
}

void TFSlideWindow::SetStretch(bool on) {
  FStretch = on;
  ImageBox1->SetStretch(on ? soReduceFix : soNone);
  mnStretch->setChecked(on);
}

void TFSlideWindow::SetFit(bool on) {
  FFit = on;
  mnFit->setChecked(on);
  UpdateSizeMenu();
}

void TFSlideWindow::UpdateSizeMenu() {
  mnFit->setEnabled(!FFullScreen);
  // A fixed size makes no sense while the window follows the picture or fills the screen.
  mnSize->menuAction()->setEnabled(!FFullScreen && !FFit);
}

void TFSlideWindow::SetTrimming(bool on) {
  FTrimming = on;
  mnTliming->setChecked(on);
  // Scrolling and selecting both use a drag with the left button, so just one of them can be on.
  ImageBox1->SetDragScroll(!on);
  FHasSelection = false;
  FPressed = false;
  FDragging = false;
  if (!on)
    ImageBox1->Image()->unsetCursor();
  ImageBox1->Image()->update();
}

// Resizes the window to the displayed picture when fit is on. In full screen or without a picture
// it does nothing, so callers need not check.
void TFSlideWindow::FitWindow() {
  if (!FFit || FFullScreen || Displayed().isNull())
    return;
  const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const QRect bounds =
      SlideRules::FitBounds(pos(), FrameExtent(), Displayed().size(), Panel1->height(), FStretch, work);
  SetFrameBounds(bounds);
  if (!FStretch) {
    const QSize picture = Displayed().size();
    const QSize client = ImageBox1->viewport()->size();
    // A picture too large for the view is shown from its middle: 1600 wide in a view of 1000
    // scrolls to 300.
    if (picture.width() > client.width())
      ImageBox1->horizontalScrollBar()->setValue((picture.width() - client.width()) / 2);
    if (picture.height() > client.height())
      ImageBox1->verticalScrollBar()->setValue((picture.height() - client.height()) / 2);
  }
}

void TFSlideWindow::MenuSizeClick(int tag) {
  const QSize area = SlideRules::SizeChoice(tag);
  // The size sub-menu is disabled in full screen, and this check keeps the rule for other callers.
  if (area.isEmpty() || FFullScreen)
    return;
  const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  SetFrameBounds(SlideRules::SizeBounds(pos(), FrameExtent(), area, work));
}

// ---- Editing

void TFSlideWindow::MenuEditClick(int tag) {
  // The shortcuts also belong to the window and can arrive before any picture is shown, although
  // the edit menu is still disabled then.
  if (FList.Current < 0 || BaseImage.isNull())
    return;
  // Trimming is a mode and leaves the picture alone, so it needs neither the wait cursor nor a
  // redisplay.
  if (tag == 2) {
    SetTrimming(mnTliming->isChecked());
    return;
  }
  TimerPause pause(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    switch (tag) {
      case 1:
        // Undo drops every edit since loading in one go, cropping and zoom included. There is no
        // history of single steps.
        BaseImage = FLoadedImage;
        Zoom = SlideRules::kZoomNormal;
        break;
      case 3:
      case 4: {
        const int zoom = SlideRules::ZoomStep(Zoom, tag == 3);
        // 64 bits are needed for the product: 20000x20000 at 1000 % is 40,000,000,000 pixels.
        const qint64 percent = SlideRules::ZoomPercent(zoom);
        // A zoom whose picture would not fit in memory stays where it is.
        if (qint64(BaseImage.width()) * percent / 100 * (qint64(BaseImage.height()) * percent / 100) <=
            kMaxDisplayPixels)
          Zoom = zoom;
        break;
      }
      case 11: Monochrome(BaseImage); break;
      case 12: Grayscale(BaseImage); break;
      case 13: Sepia(BaseImage); break;
      case 14: Negative(BaseImage); break;
      case 21: Rotate(BaseImage, rt90); break;
      case 22: Rotate(BaseImage, rt180); break;
      case 23: Rotate(BaseImage, rt270); break;
      case 24: Rotate(BaseImage, rtMirror); break;
      case 25: Rotate(BaseImage, rtFlip); break;
      default: break;
    }
  } catch (const KvError& error) {
    // A failed edit is logged, and the code goes on to restore the cursor. Override cursors are
    // stacked, so each one set must be removed again.
    qWarning("Slide show edit %d: %s", tag, qPrintable(error.message()));
  }
  Redisplay();
  QApplication::restoreOverrideCursor();
}

void TFSlideWindow::Redisplay() {
  // The scroll position is kept across the change, since FitWindow moves the bars to the middle.
  // It is put back last, and the bars clamp it if the picture became smaller.
  const int h = ImageBox1->horizontalScrollBar()->value();
  const int v = ImageBox1->verticalScrollBar()->value();
  const int percent = SlideRules::ZoomPercent(Zoom);
  if (percent == 100) {
    ImageBox1->Image()->SetBitmap(BaseImage);
  } else {
    QImage scaled;
    // Scaling starts from BaseImage each time, so zooming in and out repeatedly does not wear down
    // the picture.
    ScaleBy(scaled, BaseImage, float(percent));
    ImageBox1->Image()->SetBitmap(scaled);
  }
  UpdateCaption();
  FitWindow();
  ImageBox1->Image()->update();
  ImageBox1->horizontalScrollBar()->setValue(h);
  ImageBox1->verticalScrollBar()->setValue(v);
}

// ---- Life cycle

void TFSlideWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A show event comes each time the window appears again, but settings for full screen and
  // automatic play apply to the first one.
  if (!FShownOnce) {
    FShownOnce = true;
    FormShow();
  }
}

void TFSlideWindow::FormShow() {
  if (FReadFullScreen)
    QTimer::singleShot(0, this, [this] { SetFullScreen(true); });
  // With AutoPlay the first step runs right here. Otherwise the stop command puts the buttons and
  // the timer into a known state.
  Execute(AutoPlay ? 3 : 2);
  if (!AutoPlay)
    btnStop->setChecked(true);
}

void TFSlideWindow::closeEvent(QCloseEvent* event) {
  // Closing may only hide the window, and a running timer would go on changing slides unseen.
  PressStop();
  QWidget::closeEvent(event);
}

void TFSlideWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The floating panel is not in the layout, so its width has to follow the window here.
  if (FFullScreen && Panel1->isVisible())
    Panel1->setGeometry(0, 0, width(), kPanelHeight);
}

// ---- The stand-alone viewer

TFSlideWindowEx::TFSlideWindowEx(QWidget* parent) : TFSlideWindow(parent) {
  setObjectName(QStringLiteral("FSlideWindowEx"));
  FEndpoint = new BusEndpoint(
      kViewerWindowClass, [this](const BusMessage& message) { return HandleBusMessage(message); }, this);
}

TFSlideWindowEx::~TFSlideWindowEx() {
  // Deleted here and not left to the parent, which would do it after this class and TFSlideWindow
  // are already destroyed. A message arriving in between would reach a handler whose object is
  // gone.
  delete FEndpoint;
  FEndpoint = nullptr;
}

// Returns 1 for an accepted file path and 0 for everything else, including the activate and close
// requests.
qint64 TFSlideWindowEx::HandleBusMessage(const BusMessage& message) {
  switch (message.message) {
    case kBusCopyData: return WMCopyData(message);
    case kBusActivate:
      raise();
      activateWindow();
      break;
    case kBusClose: close(); break;
    default: break;
  }
  return 0;
}

qint64 TFSlideWindowEx::WMCopyData(const BusMessage& message) {
  QString path;
  // A message without data, with unreadable data or with an empty path is refused, and the list
  // stays as it is.
  if (!message.hasCopyData || !message.CopyString(&path) || path.isEmpty())
    return 0;
  ReceiveFile(path);
  return 1;
}

void TFSlideWindowEx::showEvent(QShowEvent* event) {
  // The base class comes first, so the first show has gone through FormShow before the endpoint
  // reports the window as visible.
  TFSlideWindow::showEvent(event);
  if (FEndpoint) {
    FEndpoint->SetVisible(true);
    FEndpoint->Activated();
  }
}

void TFSlideWindowEx::hideEvent(QHideEvent* event) {
  TFSlideWindow::hideEvent(event);
  if (FEndpoint)
    FEndpoint->SetVisible(false);
}

void TFSlideWindowEx::changeEvent(QEvent* event) {
  TFSlideWindow::changeEvent(event);
  // This event comes both when the window gains and when it loses activation, and isActiveWindow()
  // picks out the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && FEndpoint)
    FEndpoint->Activated();
}
