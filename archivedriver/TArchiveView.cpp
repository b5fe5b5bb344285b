/*
 * Builds a panel of header and entry list, and keeps caption, pin and list in step while archives
 * are opened and refused. Open hands the name to the list, whose signals are passed on to the
 * owner. A refusal can come at once from Open or later through Listed, and both ways end in
 * Refused. Column widths are loaded at construction and stored at destruction.
 */
#include "archivedriver/TArchiveView.h"

#include "archivedriver/ArcListView.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("ARCList");
// Widths for columns 0 to 5, used where the settings hold no value.
constexpr int kStoredDefaults[6] = {140, 232, 80, 120, 100, 50};
}  // namespace

TArchiveView::TArchiveView(QWidget* parent) : QFrame(parent) {
  // An explicitly hidden child stays hidden when its parent is shown, so the owner has to show the
  // panel itself.
  hide();
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);

  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("pnlHeader"));
  header->setFrameShape(QFrame::Panel);
  header->setFrameShadow(QFrame::Raised);
  header->setFixedHeight(21);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(0);
  FCaption = new QLabel(header);
  FCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FPinButton = new QToolButton(header);
  FPinButton->setObjectName(QStringLiteral("btnFixed"));
  FPinButton->setAutoRaise(true);
  FPinButton->setCheckable(true);
  FPinButton->setFixedSize(17, 20);
  FPinButton->setToolTip(QStringLiteral("固定表示"));
  QIcon pin = QIcon::fromTheme(QStringLiteral("view-pin-symbolic"), QIcon::fromTheme(QStringLiteral("view-pin")));
  if (pin.isNull())
    pin = style()->standardIcon(QStyle::SP_DialogApplyButton);
  FPinButton->setIcon(pin);
  // toggled also fires when code calls setChecked with a new state, so Open and Refused change
  // FPinned through the button. SetPinned writes only the flag.
  connect(FPinButton, &QToolButton::toggled, this, [this](bool down) { FPinned = down; });
  row->addWidget(FCaption, 1);
  row->addWidget(FPinButton, 0, Qt::AlignTop | Qt::AlignRight);
  layout->addWidget(header);

  FList = new TArcListView(this);
  FList->setFrameShape(QFrame::NoFrame);
  layout->addWidget(FList, 1);
  connect(FList, &TArcListView::FocusChange, this, [this] { Q_EMIT FocusChange(); });
  connect(FList, &TArcListView::Message, this, &TArchiveView::Message);
  // The reading can fail after Open has returned true; the header is emptied first, so receivers
  // of Listed already see the final state.
  connect(FList, &TArcListView::Listed, this, [this](bool listed) {
    if (!listed)
      Refused();
    Q_EMIT Listed(listed);
  });
  ReadWidths();
}

// FList is still alive here: QWidget deletes its children only after this body has run.
TArchiveView::~TArchiveView() { WriteWidths(); }

bool TArchiveView::PinButtonDown() const { return FPinButton->isChecked(); }

bool TArchiveView::Open(const QString& fileName) {
  if (FPinned)
    return true;
  const bool ok = !fileName.isEmpty() && FList->OpenArchive(fileName);
  if (ok) {
    FCaption->setText(QLatin1Char(' ') + fileName);
    // A name that is no existing path on disk gets pinned, so later Open calls leave it in place
    // until the pin is released.
    if (!QFileInfo::exists(fileName))
      FPinButton->setChecked(true);
  } else {
    // The short-circuit above skipped the list for an empty name, so it is passed on here.
    if (fileName.isEmpty())
      FList->OpenArchive(QString());
    Refused();
  }
  return ok;
}

void TArchiveView::Refused() {
  FPinButton->setChecked(false);
  FCaption->clear();
}

void TArchiveView::ReadWidths() {
  const ProfileFile ini(GetIniPath());
  for (int i = 0; i < 6; ++i)
    FList->setColumnWidth(i, ini.ReadInteger(kSection, QStringLiteral("ColumnsWidth%1").arg(i), kStoredDefaults[i]));
}

void TArchiveView::WriteWidths() {
  ProfileFile ini(GetIniPath());
  ProfileUpdate update(ini);
  for (int i = 0; i < 6; ++i)
    ini.WriteInteger(kSection, QStringLiteral("ColumnsWidth%1").arg(i), FList->columnWidth(i));
}
