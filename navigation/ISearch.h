#pragma once
// The internet search bar at the right end of the address bar: a button
// with the menu of search sites and an edit field. Enter opens the chosen
// site's search address for the typed words in the user's browser; with
// Shift the site's second variant (any of the words instead of all). The
// chosen site is kept as "ISearch" "Index". UI thread only.

#include "navigation/SearchSites.h"

#include <QFrame>
#include <vector>

class QActionGroup;
class QLineEdit;
class QMenu;
class QToolButton;

class TISearchBar : public QFrame {
  Q_OBJECT
public:
  explicit TISearchBar(QWidget* parent);
  ~TISearchBar() override;

  void LoadSites();
  // Index of the checked site, -1 when none.
  int ItemIndex() const;

  QToolButton* Button = nullptr;
  QMenu* Menu = nullptr;
  QLineEdit* Edit = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Search(bool shift);

  QActionGroup* FGroup = nullptr;
  std::vector<TSiteItem> FSites;
};
