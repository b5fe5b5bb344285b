/*
 * Decodes a picture at once or on the loader's worker and shows it in an image box that the menu
 * and toolbar commands act on. LoadFile starts a new generation for each new path; small files go
 * straight to ShowOutcome, larger ones return through Loaded, perhaps reduced first and whole
 * later. FLoading and FReduced tell Loaded which delivery it has, and FTurns carries the user's
 * rotations over to the whole bitmap. Commands that need full pixels call EnsureWhole before
 * reading the bitmap.
 */
#include "contents/UImageView.h"

#include "contents/BitmapOutput.h"
#include "contents/BitmapUtils.h"
#include "contents/PictureLoader.h"
#include "contents/TSPlug.h"
#include "core/Useful_R.h"
#include "platform/KvError.h"
#include "platform/ProfileFile.h"
#include "platform/FileExtension.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("ImageView.Custom");

// "$"-prefixed 0xBBGGRR hexadecimal; anything else is the window colour.
QColor BackgroundColor(const QString& text) {
  int value = 0;
  if (text.isEmpty() || !ProfileFile::ParseInteger(QLatin1Char('$') + text, &value) || (value & 0xFF000000))
    return {};
  // The low byte is red: FF8000 gives red 0, green 128 and blue 255. The mask above has already
  // refused values wider than 24 bits, negative ones included.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

// The position of an entry, counted from 1, is the type number that SaveTypeFor returns and
// SaveAsType switches on, so the order must match both.
const QString TFImageView::SaveFilter = QStringLiteral(
    "ビットマップ (*.bmp)|*.bmp|JPEG形式(高画質) (*.jpg;*.jpeg)|*.jpeg;*.jpg|"
    "JPEG形式(中画質) (*.jpg;*.jpeg)|*.jpeg;*.jpg|JPEG形式(低画質) (*.jpg;*.jpeg)|*.jpeg;*.jpg|"
    "PNG形式(*.png)|*.png|");

TFImageView::TFImageView(QWidget* owner, QLabel* statusPanel, TPlugIn* plugIn)
    : TContentsView(owner),
      ImageBox1(new TImageBox(this)),
      FStatusPanel(statusPanel),
      FPlugIn(plugIn),
      FLoader(new PictureLoader(this)) {
  connect(FLoader, &PictureLoader::Loaded, this,
          [this](quint64 generation, QImage bitmap, QImage drawn, QSize fullSize, PictureOutcome outcome,
                 bool reduced) { Loaded(generation, bitmap, drawn, fullSize, outcome, reduced); });
  setWindowTitle(QStringLiteral("イメージビュー"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ImageBox1);
  ImageBox1->SetCenter(true);
  ImageBox1->SetDragScroll(true);
  ImageBox1->SetStretch(soNone);
  ImageBox1->SetSusie(false);

  FZoomItems = new QActionGroup(this);
  const QStringList captions = {QStringLiteral("通常サイズ(&N)"),
                                QStringLiteral("縦横比固定(&R)"),
                                QStringLiteral("表示領域に合わせる(&W)"),
                                QStringLiteral("-"),
                                QStringLiteral(" 90度回転(&9)"),
                                QStringLiteral("180度回転(&1)"),
                                QStringLiteral("270度回転(&2)"),
                                QStringLiteral("水平反転(&F)"),
                                QStringLiteral("垂直反転(&V)"),
                                QStringLiteral("-"),
                                QStringLiteral("クリップボードにコピー(&B)"),
                                QStringLiteral("壁紙に設定(&L)")};
  // The list index is the tag ActionClick receives, so the separators use up tags 3 and 9.
  // Inserting a caption shifts the tags after it.
  for (int tag = 0; tag < captions.size(); ++tag) {
    QAction* item = AddMenuItem(captions[tag], tag);
    if (tag <= 2) {
      item->setCheckable(true);
      FZoomItems->addAction(item);
    }
  }

  FZoomButtons = new QActionGroup(this);
  const struct {
    const char* caption;
    const char* hint;
    int image;
  } zoom[] = {{"通常", "通常サイズで表示", 7},
              {"固定", "縦横比を固定して領域内に表示", 8},
              {"表示領域", "表示領域に合わせる", 9}};
  for (int tag = 0; tag < 3; ++tag) {
    QAction* button =
        AddToolButton(QString::fromUtf8(zoom[tag].caption), QString::fromUtf8(zoom[tag].hint), zoom[tag].image, tag);
    button->setCheckable(true);
    FZoomButtons->addAction(button);
  }
  AddToolSeparator();
  AddToolButton(QStringLiteral("壁紙"), QStringLiteral("壁紙に設定"), 10, 11);

  // Comes last because SetZoom checks entries of the menu and toolbar lists, which must be filled
  // by then.
  ReadSettings();
}

// Stores the box's stretch option, not the tag; ReadSettings maps it back.
TFImageView::~TFImageView() {
  ImageBox1->Image()->SetBitmap(QImage());
  ProfileFile(GetIniPath()).WriteInteger(Section, QStringLiteral("Stretch"), ImageBox1->Stretch());
}

void TFImageView::ReadSettings() {
  const ProfileFile ini(GetIniPath());
  // Stored 0 and 1 serve directly as tags, while soAllClient becomes tag 2. Another value leaves
  // the constructor's soNone.
  const int stretch = ini.ReadInteger(Section, QStringLiteral("Stretch"), 0);
  if (stretch == 0 || stretch == 1)
    SetZoom(stretch);
  else if (stretch == soAllClient)
    SetZoom(2);
  ImageBox1->Image()->SetSmooth(ini.ReadBool(Section, QStringLiteral("Smooth"), true));
  const QColor background = BackgroundColor(ini.ReadString(Section, QStringLiteral("Background"), QString()));
  if (background.isValid()) {
    QPalette palette = ImageBox1->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    ImageBox1->setPalette(palette);
    ImageBox1->viewport()->setAutoFillBackground(true);
  }
}

namespace {

QString SizeText(QSize size, PictureOutcome outcome) {
  QString text = QString::asprintf("X:%4d / Y:%4d", size.width(), size.height());
  if (outcome == PictureStatus::CutOff)
    text += QStringLiteral("（途中で切れています）");
  return text;
}

}  // namespace

// A path asked for again is answered from the last result, failure included, without decoding. For
// a large file true means only that decoding has begun.
bool TFImageView::LoadFile(const QString& path) {
  if (path == FCurrentFile) {
    // The pane clears the status panel before every request; a picture
    // still shown keeps its size there, one not shown its reason.
    if (FStatusPanel)
      FStatusPanel->setText(FStatusText);
    return FLoaded;
  }
  FCurrentFile = path;
  // The new number makes Loaded drop anything an earlier request still delivers after Cancel.
  ++FGeneration;
  FLoader->Cancel();
  FLoading = false;
  FReduced = false;
  FTurns.clear();
  ImageBox1->Image()->SetBitmap(QImage());
  FStatusText.clear();
  FLoaded = false;
  if (!FPlugIn || path.isEmpty())
    return false;

  const QFileInfo info(path);
  // A file of exactly 262144 bytes is still decoded directly, as is a path that is no regular
  // file. No signal follows then; the return value is the answer.
  if (info.isFile() && info.size() > SyncBytes) {
    // Shown when the worker delivers; a failure then reaches the pane
    // through LoadFailed.
    FLoading = true;
    FLoaded = true;
    FLoader->Start(Request(path, FitBox()));
    return true;
  }
  QImage bitmap;
  QSize fullSize;
  const PictureOutcome outcome = FPlugIn->Load(path, bitmap, {}, &fullSize);
  ShowOutcome(bitmap, QImage(), fullSize, outcome);
  return FLoaded;
}

// FPlugIn must not be null; LoadFile returns early without one, before a request can be made.
PictureLoader::Request TFImageView::Request(const QString& path, QSize fitBox) const {
  PictureLoader::Request request;
  request.path = path;
  request.generation = FGeneration;
  request.fitBox = fitBox;
  request.pluginPath = FPlugIn->PluginPath();
  request.autoSusie = FPlugIn->AutoSusie;
  if (ImageBox1->Image()->Smooth()) {
    request.control = ImageBox1->viewport()->size();
    request.stretch = ImageBox1->Stretch();
  }
  return request;
}

// An empty size asks for the whole picture. Otherwise the viewport is converted to device pixels:
// 800 by 600 at a ratio of 1.5 gives 1200 by 900.
QSize TFImageView::FitBox() const {
  if (ImageBox1->Stretch() == soNone)
    return {};
  return ImageBox1->viewport()->size() * ImageBox1->devicePixelRatioF();
}

void TFImageView::ShowOutcome(const QImage& bitmap, const QImage& drawn, QSize fullSize, PictureOutcome outcome) {
  // Success with a null bitmap counts as failure and is reported as Broken.
  FLoaded = bool(outcome) && !bitmap.isNull();
  if (FLoaded) {
    ImageBox1->Image()->SetBitmap(bitmap, drawn);
    FStatusText = SizeText(fullSize, outcome);
  } else {
    ImageBox1->Image()->SetBitmap(QImage());
    FStatusText = (outcome ? PictureOutcome(PictureStatus::Broken) : outcome).Reason();
  }
  if (FStatusPanel)
    FStatusPanel->setText(FStatusText);
}

// One generation can deliver twice. The first finds FLoading true, sets the status and emits a
// signal; the second only replaces a reduced bitmap.
void TFImageView::Loaded(quint64 generation, const QImage& bitmap, const QImage& drawn, QSize fullSize,
                         PictureOutcome outcome, bool reduced) {
  if (generation != FGeneration)
    return;
  if (!FLoading) {
    // The whole picture after a reduced one: swap it in silently, turned
    // as the user turned the reduced one.
    if (!FReduced || !outcome)
      return;
    QImage whole = bitmap;
    // Replayed in the order made, since a quarter turn and then a mirror differs from the mirror
    // first.
    for (int type : FTurns)
      Rotate(whole, type);
    // drawn was made from the unturned picture, so it is dropped when there were turns.
    ImageBox1->Image()->SetBitmap(whole, FTurns.empty() ? drawn : QImage());
    FReduced = false;
    FTurns.clear();
    return;
  }
  FLoading = false;
  FReduced = reduced;
  ShowOutcome(bitmap, drawn, fullSize, outcome);
  // The whole picture once the user has stayed a moment, so that holding a
  // key through a folder decodes nothing it does not show.
  if (FReduced)
    QTimer::singleShot(WholeDelayMs, this, [this, generation] {
      // Another file changes the generation, and EnsureWhole clears FReduced; either makes this
      // decode needless. FLoading stays false, so the reply takes the replacing branch of Loaded.
      if (generation == FGeneration && FReduced)
        FLoader->Start(Request(FCurrentFile, QSize()));
    });
  if (FLoaded)
    Q_EMIT Shown(FCurrentFile);
  else
    Q_EMIT LoadFailed(FCurrentFile);
}

// Decodes on the calling thread. Clearing FReduced turns the pending timer and a late worker
// delivery into no-ops. If decoding fails, the reduced bitmap and FTurns stay as they were.
void TFImageView::EnsureWhole() {
  if (!FReduced)
    return;
  QImage whole;
  if (!FPlugIn->Load(FCurrentFile, whole))
    return;
  for (int type : FTurns)
    Rotate(whole, type);
  FReduced = false;
  FTurns.clear();
  ImageBox1->Image()->SetBitmap(whole);
}

// tag must be 0, 1 or 2, as it indexes the modes and both item lists. The action groups are
// exclusive, so checking one entry unchecks the others.
void TFImageView::SetZoom(int tag) {
  static const TStretchOption modes[] = {soNone, soReduceFix, soAllClient};
  MenuItems()[tag]->setChecked(true);
  ToolButtons()[tag]->setChecked(true);
  ImageBox1->SetStretch(modes[tag]);
}

void TFImageView::ActionClick(int tag) {
  TImageR* image = ImageBox1->Image();
  // The edge of the viewer's commands: what the image operations raise is
  // the user's to see.
  try {
    switch (tag) {
      case 0:
        // Normal size shows the picture's own pixels, so a reduced bitmap would appear too small;
        // the fit modes can keep it.
        EnsureWhole();
        SetZoom(tag);
        break;
      case 1:
      case 2: SetZoom(tag); break;
      case 4:
      case 5:
      case 6:
      case 7:
      case 8: {
        static const int types[] = {rt90, rt180, rt270, rtMirror, rtFlip};
        const int type = types[tag - 4];
        image->ChangeBitmap([type](QImage& bitmap) { Rotate(bitmap, type); });
        // Recorded after the change, so a turn that threw is not replayed. A whole bitmap already
        // holds its turns.
        if (FReduced)
          FTurns.push_back(type);
        break;
      }
      case 10:
        EnsureWhole();
        CopyToClipboard(image->Bitmap());
        break;
      case 11:
        EnsureWhole();
        SetWallpaper(image->Bitmap(), QStringLiteral("Kivo.bmp"));
        break;
      default: break;
    }
  } catch (const KvError& error) {
    qWarning("Image view command %d on %s: %s", tag, qPrintable(FCurrentFile), qPrintable(error.message()));
    ShowWarning(error.message());
  }
}

// GIF has no save type and goes to PNG, which is lossless too; unlisted extensions get
// high-quality JPEG.
int TFImageView::SaveTypeFor(const QString& fileName) {
  const QString ext = LowerExtension(fileName);
  if (ext == QLatin1String(".bmp"))
    return 1;
  if (ext == QLatin1String(".png") || ext == QLatin1String(".gif"))
    return 5;
  return 2;
}

bool TFImageView::SaveAsType(const QImage& bitmap, const QString& path, int type) {
  switch (type) {
    case 1: return SaveBmp(bitmap, path);
    case 2: return SaveJpeg(bitmap, path, HighQuality);
    case 3: return SaveJpeg(bitmap, path, MediumQuality);
    case 4: return SaveJpeg(bitmap, path, LowQuality);
    case 5: return SavePng(bitmap, path);
    default: return false;
  }
}

void TFImageView::SaveAs() {
  EnsureWhole();
  QString fileName = FCurrentFile;
  int type = SaveTypeFor(FCurrentFile);
  if (!SaveFileDialog(fileName, SaveFilter, type))
    return;
  if (!SaveAsType(ImageBox1->Image()->Bitmap(), fileName, type))
    ShowWarning(QStringLiteral("保存に失敗しました。"));
}

void TFImageView::Print() {
  if (!PrinterSetup(this))
    return;
  // Decoded only once the printer dialog is accepted, so cancelling there costs no decode.
  EnsureWhole();
  QImage bitmap = ImageBox1->Image()->Bitmap();
  if (!PrintLayoutDialog(bitmap, PrintFill, this))
    return;
  PrintBitmap(bitmap, QFileInfo(FCurrentFile).fileName(), PrintFill);
}

void TFImageView::resizeEvent(QResizeEvent* event) {
  TContentsView::resizeEvent(event);
  // The mode is set again unchanged so that the box can fit the picture to its new size.
  ImageBox1->SetStretch(ImageBox1->Stretch());
}
