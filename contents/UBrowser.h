#pragma once
// TFBrowser (caption "ブラウザ") is the contents viewer for web pages, MHT
// files, Internet shortcuts and animated GIF files, on the browser engine.
// It lends the navigation commands to the main window's menu and tool bar.
//
// Pages run in the preview profile (PreviewWebProfile): a local page loads
// nothing from the network on its own, pages cannot open windows, read the
// clipboard or download. An Internet shortcut goes to its web address, as
// focusing one asks; only http and https addresses are followed.
//
// Threading: UI thread only.

#include "contents/UContentsView.h"

#include <QUrl>

class QWebEngineView;

class TFBrowser : public TContentsView {
  Q_OBJECT

public:
  explicit TFBrowser(QWidget* parent = nullptr);

  bool LoadFile(const QString& path) override;
  void SaveAs() override;
  void Print() override;
  bool CanSaveAs() const override { return true; }
  bool CanPrint() const override { return true; }

  QWebEngineView* WebBrowser1 = nullptr;
  // The page is interactive or complete: commands act only then.
  bool Interactive() const { return FInteractive; }

  // The address of a ".url" file: [InternetShortcut] URL, empty without one.
  static QString ShortcutUrl(const QString& path);

Q_SIGNALS:
  void Saved(bool ok);
  void Printed(bool ok);

protected:
  void ActionClick(int tag) override;

private:
  void Navigate(const QUrl& url);
  void ViewSource();
  static void OpenInternetOptions();

  QString FCurrentFile;
  bool FLoaded = false;
  bool FInteractive = false;
};
