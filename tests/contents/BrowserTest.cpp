/*
 * Drives the web viewer through the same container, menu, tool bar and actions a preview pane
 * uses, and checks what the engine shows, saves, prints and fetches. A fixture wires up the pane,
 * a helper writes small files to a temporary folder, and a scripted responder stands in for
 * dialogs. Loading, saving and printing finish later in the event loop, so the tests wait on a
 * ready state or a signal before they look at results. Tests that need the engine start with a
 * check that skips them where it cannot run.
 */
#include "contents/UBrowser.h"

#include "contents/HtmlSnapshot.h"
#include "contents/KvContents.h"
#include "contents/PreviewWebProfile.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// Members are destroyed in reverse order, so contents goes first, while the window, menu, tool
// bar, actions and settings it was given pointers to still exist. Keep it last when adding
// members.
struct BrowserPane {
  TestSupport::TempHome home;
  QWidget window;
  QWidget* pnlCont = new QWidget(&window);
  QMenu menu;
  QToolBar toolBar;
  QAction save{"上書き保存(&S)"};
  QAction saveAs{"名前をつけて保存(&A)..."};
  QAction print{"印刷(&P)..."};
  TKvExamine examine;
  TKvContents contents{&window, pnlCont};

  BrowserPane() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(pnlCont);
    window.resize(500, 400);
    for (const char* caption : {"拡張子で判別(&C)", "テキストで表示(&T)", "16進ダンプで表示(&D)"})
      menu.addAction(QString::fromUtf8(caption));
    menu.addSeparator();
    ProfileFile ini(GetIniPath());
    examine.ReadSettings(ini);
    contents.Examine = &examine;
    contents.ViewerMenu = &menu;
    contents.ToolBar = &toolBar;
    contents.SetSaveItem(&save);
    contents.SetSaveAsItem(&saveAs);
    contents.SetPrintItem(&print);
    window.show();
  }
  // Null when nothing is active or the active viewer is of another class, so callers test the
  // result before using it.
  TFBrowser* Browser() { return qobject_cast<TFBrowser*>(contents.ActiveViewer()); }
  // Runs the event loop for up to 15 seconds, which the page needs in order to load. Without a
  // browser it answers false at once.
  bool WaitInteractive() {
    TFBrowser* browser = Browser();
    return browser && QTest::qWaitFor([browser] { return browser->Interactive(); }, 15000);
  }
};

// Answers prompts for as long as it lives. The destructor sets the responder to null rather than
// back to an earlier one, so two of these must not overlap.
class SaveTo : public PromptResponder {
public:
  QString name;
  QStringList warnings;
  SaveTo() { Prompt::SetResponder(this); }
  ~SaveTo() override { Prompt::SetResponder(nullptr); }
  void ShowWarning(const QString& text) override { warnings << text; }
  bool AskYesNo(const QString&) override { return true; }
  bool InputBox(const QString&, const QString&, QString&) override { return false; }
  bool FileDialog(FileDialogRequest& request) override {
    // The name is read when the dialog is asked for, so a test has to set it before it triggers
    // the command.
    request.fileName = name;
    return true;
  }
};

// The file is closed when this returns, so its bytes are written out before a viewer opens the
// path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return file.fileName();
}

// Whether the engine starts here at all; when it does not, every browser
// test says so and skips.
bool EngineWorks() {
  // The static makes the trial page load once per process; later callers get the stored answer
  // without another wait of up to 20 seconds.
  static const bool works = [] {
    QWebEngineView view;
    view.setPage(new QWebEnginePage(PreviewWebProfile::Instance(), &view));
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // The spy is connected before the load begins, so an early finish cannot be missed.
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    view.setHtml("<p>x</p>");
    return finished.wait(20000);
  }();
  return works;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and inside a helper
// it would leave only the helper while the test ran on.
#define REQUIRE_ENGINE() \
  if (!EngineWorks())    \
  GTEST_SKIP() << "the web engine does not start here (no GPU/offscreen support): browser not tested"

TEST(Browser, HtmlLikeFilesAndShortcuts) {
  for (const char* name :
       {"a.eml", "a.HTM", "a.html", "a.mht", "a.mhtml", "a.nws", "a.shtm", "a.shtml", "a.txt", "a.url", "a.xml"})
    EXPECT_TRUE(IsHtmlFile(name)) << name;
  // The extension has to match as a whole: a longer one such as htmlx, or a bare name without a
  // dot, does not count.
  for (const char* name : {"a.gif", "a.htmlx", "html", "a.pdf"})
    EXPECT_FALSE(IsHtmlFile(name)) << name;

  QTemporaryDir dir;
  EXPECT_EQ(TFBrowser::ShortcutUrl(WriteFile(dir, "a.url", "[InternetShortcut]\r\nURL=https://example.org/a?b=1\r\n")),
            "https://example.org/a?b=1");
  // A shortcut without a URL entry and a file that does not exist give the same answer, so a
  // caller cannot tell them apart.
  EXPECT_EQ(TFBrowser::ShortcutUrl(WriteFile(dir, "b.url", "[InternetShortcut]\r\nIconIndex=0\r\n")), "");
  EXPECT_EQ(TFBrowser::ShortcutUrl(dir.filePath("missing.url")), "");
}

TEST(Browser, ShowsPagesAndShortcutsWithItsCommands) {
  REQUIRE_ENGINE();
  BrowserPane pane;
  QTemporaryDir dir;
  const QString page = WriteFile(dir, "page.html", "<html><body><h1>Hello</h1></body></html>");
  ASSERT_TRUE(pane.contents.ShowFile(page));
  TFBrowser* browser = pane.Browser();
  ASSERT_TRUE(browser);
  // The fixture puts in three captions and a separator, so the browser's eight entries take
  // indexes 4 to 11.
  EXPECT_EQ(pane.menu.actions().size(), 4 + 8);
  EXPECT_EQ(pane.menu.actions()[4]->text(), "前に戻る(&B)");
  EXPECT_EQ(pane.menu.actions()[11]->text(), "インターネット オプション(&O)...");
  ASSERT_EQ(pane.toolBar.actions().size(), 6);
  EXPECT_FALSE(pane.toolBar.actions()[4]->isVisible());
  EXPECT_FALSE(pane.toolBar.actions()[5]->isVisible());
  EXPECT_EQ(pane.toolBar.actions()[0]->toolTip(), "前のページを表示");
  EXPECT_FALSE(pane.save.isEnabled());
  EXPECT_TRUE(pane.saveAs.isEnabled());
  EXPECT_TRUE(pane.print.isEnabled());
  ASSERT_TRUE(pane.WaitInteractive());
  // The page has no title element, so its file name is shown instead.
  EXPECT_EQ(browser->WebBrowser1->title(), "page.html");

  // Save As writes the page through the checked writer.
  SaveTo answer;
  answer.name = dir.filePath("copy.html");
  QSignalSpy saved(browser, &TFBrowser::Saved);
  pane.saveAs.trigger();
  // wait() counts only a signal that arrives after it starts, so this relies on the save finishing
  // in the event loop and not inside trigger().
  ASSERT_TRUE(saved.wait(10000));
  QFile copy(answer.name);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copy.readAll().contains("<h1>Hello</h1>"));

  // A page saved as one MHT file shows its HTML part.
  const QString mht = WriteFile(dir, "saved.mht",
                                "From: <Saved by a browser>\r\nSubject: Saved page\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: multipart/related; type=\"text/html\"; boundary=\"b1\"\r\n\r\n"
                                "--b1\r\nContent-Type: text/html; charset=\"utf-8\"\r\n"
                                "Content-Location: http://example.invalid/saved.html\r\n\r\n"
                                "<html><head><title>Archived</title></head><body>saved</body></html>\r\n--b1--\r\n");
  ASSERT_TRUE(pane.contents.ShowFile(mht));
  ASSERT_TRUE(pane.WaitInteractive());
  // The pointer fetched for the first page is used again here, so the pane has to keep the same
  // browser object when it goes from one such file to the next.
  EXPECT_EQ(browser->WebBrowser1->title(), "Archived");

  const QString shortcut = WriteFile(dir, "site.url", "[InternetShortcut]\nURL=https://example.invalid/start\n");
  ASSERT_TRUE(pane.contents.ShowFile(shortcut));
  // Checked without waiting: the view reports the requested address at once, whether or not the
  // host can be reached.
  EXPECT_EQ(browser->WebBrowser1->url(), QUrl("https://example.invalid/start"));
  // A shortcut to something other than a web page opens nothing.
  const QString local = WriteFile(dir, "local.url", "[InternetShortcut]\nURL=file:///etc/passwd\n");
  // Showing the file still counts as a success; the refused target just leaves a blank page.
  ASSERT_TRUE(pane.contents.ShowFile(local));
  EXPECT_EQ(browser->WebBrowser1->url(), QUrl("about:blank"));
  const QString empty = WriteFile(dir, "empty.url", "[InternetShortcut]\n");
  EXPECT_TRUE(pane.contents.ShowFile(empty));

  EXPECT_FALSE(pane.contents.ShowFile(dir.filePath("gone.html")));
  EXPECT_TRUE(pane.contents.NoPreviewPanel()->isVisibleTo(&pane.window));
}

TEST(Browser, PrintsToPdfOnlyOnceThePageIsReady) {
  REQUIRE_ENGINE();
  BrowserPane pane;
  QTemporaryDir dir;
  const QString pdf = dir.filePath("out.pdf");
  // The variable names the PDF that printing writes, so it is set before the command is triggered
  // and removed at the end for the tests that follow.
  qputenv("KIVO_PRINT_TO", pdf.toUtf8());
  ASSERT_TRUE(pane.contents.ShowFile(WriteFile(dir, "p.html", "<p>print me</p>")));
  TFBrowser* browser = pane.Browser();
  QSignalSpy printed(browser, &TFBrowser::Printed);
  // A fast engine may have the page ready already, so the early print is tried only while loading
  // is still under way.
  if (!browser->Interactive()) {
    pane.print.trigger();
    EXPECT_EQ(printed.count(), 0);
  }
  ASSERT_TRUE(pane.WaitInteractive());
  pane.print.trigger();
  ASSERT_TRUE(printed.wait(15000));
  // The signal's first argument tells whether printing succeeded; its arrival alone does not.
  EXPECT_TRUE(printed.at(0).at(0).toBool());
  QFile out(pdf);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_TRUE(out.read(5) == "%PDF-");
  qunsetenv("KIVO_PRINT_TO");
}

TEST(Browser, ALocalPageFetchesNothingRemote) {
  REQUIRE_ENGINE();
  QTcpServer server;
  // With no port given the system picks a free one, which is why the page is put together
  // afterwards from serverPort().
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  const QByteArray remote = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
  QTemporaryDir dir;
  const QString page = WriteFile(dir, "home.html",
                                 "<html><body style='background:#ff0000'><img src='" + remote +
                                     "/pixel.png'><link rel=stylesheet href='" + remote + "/s.css'><script src='" +
                                     remote + "/s.js'></script></body></html>");
  BrowserPane pane;
  ASSERT_TRUE(pane.contents.ShowFile(page));
  ASSERT_TRUE(pane.WaitInteractive());
  QImage snapshot;
  // The page is rendered a second time through the snapshot path, so a fetch from either the view
  // or the snapshot would reach the server.
  ASSERT_TRUE(CaptureHtmlImage(snapshot, page));
  QTest::qWait(100);
  EXPECT_FALSE(server.hasPendingConnections());

  // The same server is reached when the user goes there: the check above can fail.
  pane.Browser()->WebBrowser1->setUrl(QUrl(QString::fromLatin1(remote + "/")));
  EXPECT_TRUE(server.waitForNewConnection(0) || QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 10000));
}

TEST(Browser, SnapshotsAreRenderedPagesFromAnyThread) {
  REQUIRE_ENGINE();
  QTemporaryDir dir;
  const QString page = WriteFile(dir, "red.html", "<html><body style='margin:0;background:#ff0000'></body></html>");
  QImage bitmap;
  ASSERT_TRUE(HtmlThumbnail(bitmap, page));
  EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
  EXPECT_EQ(bitmap.size(), QSize(THtmlSnapshot::Width, THtmlSnapshot::Height));
  const QColor middle = bitmap.pixelColor(320, 240);
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);

  QImage fromWorker;
  bool ok = false;
  QThread* worker = QThread::create([&] { ok = CaptureHtmlImage(fromWorker, page); });
  worker->start();
  // Web engine objects belong to the GUI thread, so this thread keeps handling events while the
  // worker waits for its picture. A plain worker->wait() would stop them. The captured variables
  // are read only after the thread has finished.
  ASSERT_TRUE(QTest::qWaitFor([worker] { return worker->isFinished(); }, 20000));
  delete worker;
  EXPECT_TRUE(ok);
  EXPECT_FALSE(fromWorker.isNull());

  QImage none;
  EXPECT_FALSE(HtmlThumbnail(none, WriteFile(dir, "picture.gif", "GIF89a")));
  EXPECT_FALSE(CaptureHtmlImage(none, dir.filePath("gone.html")));
}

}  // namespace
