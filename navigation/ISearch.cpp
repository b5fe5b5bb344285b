/*
 * Builds the search bar, fills its menu with the sites and opens the address of a search. The
 * checked menu item is the record of the chosen site: Enter and a click on a site both end in
 * Search, which asks ItemIndex for it. Menu actions and FSites are filled in the same order, so
 * one index serves both.
 */
#include "navigation/ISearch.h"

#include "core/Useful_R.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "platform/SystemCodec.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

TISearchBar::TISearchBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("ISearchBar"));
  setFixedSize(194, 20);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::VLine);
  bevel->setFixedSize(2, 20);
  Button = new QToolButton(this);
  Button->setObjectName(QStringLiteral("btnISearch"));
  Button->setAutoRaise(true);
  Button->setFixedSize(22, 20);
  Button->setIcon(
      QIcon::fromTheme(QStringLiteral("system-search"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
  Button->setToolTip(QStringLiteral("検索サイトの指定"));
  Menu = new QMenu(this);
  FGroup = new QActionGroup(this);
  Edit = new QLineEdit(this);
  Edit->setObjectName(QStringLiteral("edtISearch"));
  Edit->setFixedSize(164, 20);
  Edit->installEventFilter(this);
  row->addWidget(bevel);
  row->addWidget(Button);
  row->addWidget(Edit);
  // Giving focus to the bar puts the cursor in the edit field.
  setFocusProxy(Edit);
  connect(Button, &QToolButton::clicked, this,
          [this] { Menu->popup(Button->mapToGlobal(Button->rect().bottomLeft())); });

  LoadSites();
  const int index = ProfileFile(GetIniPath()).ReadInteger(QStringLiteral("ISearch"), QStringLiteral("Index"), 0);
  // The stored index may come from a longer site list; out of range, the first site stays checked
  // as LoadSites left it.
  if (index >= 0 && index < Menu->actions().size())
    Menu->actions().at(index)->setChecked(true);
}

TISearchBar::~TISearchBar() {
  // Menu is a child widget and is deleted only after this body, so ItemIndex can still read it.
  ProfileFile(GetIniPath()).WriteInteger(QStringLiteral("ISearch"), QStringLiteral("Index"), ItemIndex());
}

void TISearchBar::LoadSites() {
  // actions() returns a list of its own, so items can be removed from the menu during the loop.
  for (QAction* item : Menu->actions()) {
    Menu->removeAction(item);
    delete item;
  }
  FSites.clear();
  for (TSearchSite& site : TSearchSites::Load()) {
    QString caption = site.Name;
    // A single "&" would mark an accelerator, so "A&B" is stored as "A&&B". The copy in caption
    // leaves the site's name unchanged.
    QAction* item = Menu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    item->setCheckable(true);
    item->setData(int(FSites.size()));
    // The group is exclusive by default: checking one site unchecks the one before.
    FGroup->addAction(item);
    FSites.push_back(std::move(site.Item));
    connect(item, &QAction::triggered, this, [this, item] {
      item->setChecked(true);
      // The triggered signal carries no key state, so Shift is read from the keyboard.
      Search(QApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    });
  }
  if (!Menu->actions().isEmpty())
    Menu->actions().first()->setChecked(true);
}

int TISearchBar::ItemIndex() const {
  const QList<QAction*> items = Menu->actions();
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->isChecked())
      return int(i);
  return -1;
}

bool TISearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Search(key->modifiers() & Qt::ShiftModifier);
      // The key press is consumed here and does not reach the edit field.
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TISearchBar::Search(bool shift) {
  const int index = ItemIndex();
  if (index < 0)
    return;
  const QByteArray address = TSearchSites::Address(FSites[size_t(index)], Edit->text(), shift);
  if (!address.isEmpty())
    Launch::OpenDocument(SystemCodec::Decode(address));
}
