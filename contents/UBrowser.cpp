/*
 * Shows a local page, or the web address inside an Internet shortcut, in a web engine view and
 * serves the menu, tool-bar, save and print commands for it. LoadFile chooses the address and
 * Navigate hands it to the view, while loadStarted and loadFinished keep FInteractive in step with
 * the page. The source command, SaveAs and Print do nothing until that flag is set. Saving and
 * printing finish in callbacks, so their results arrive later through the Saved and Printed
 * signals.
 */
#include "contents/UBrowser.h"

#include "contents/BitmapOutput.h"
#include "contents/PreviewWebProfile.h"
#include "platform/CheckedFileWriter.h"
#include "platform/FileExtension.h"
#include "platform/FileName.h"
#include "platform/IniDocument.h"
#include "platform/Launch.h"
#include "platform/Prompt.h"
#include "platform/RegularFile.h"

#include <QAction>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstring>
#include <sys/stat.h>

namespace {

// An Internet shortcut is a small INI file.
constexpr qint64 MaxShortcutBytes = 64 * 1024;

// The values are the tags given to AddMenuItem and AddToolButton and come back through
// ActionClick. 4 and 6 are left out because the two menu separators stand at those positions.
enum Command { cmBack, cmForward, cmStop, cmRefresh, cmSource = 5, cmOptions = 7 };

// stat follows symbolic links, so a link to a regular file passes, while a folder, pipe, device,
// missing file or empty path does not.
bool IsRegularFile(const QString& path) {
  struct stat info {};
  return !path.isEmpty() && ::stat(FileName::Encode(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Pages keep their links and permissions to themselves: a preview grants
// nothing a page asks for.
class PreviewPage : public QWebEnginePage {
public:
  explicit PreviewPage(QObject* parent) : QWebEnginePage(PreviewWebProfile::Instance(), parent) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
              // A request left without an answer would stay pending, so each one is answered at
              // once with a denial.
              setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
  }
};

}  // namespace

TFBrowser::TFBrowser(QWidget* parent) : TContentsView(parent) {
  setWindowTitle(QStringLiteral("ブラウザ"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  WebBrowser1 = new QWebEngineView(this);
  WebBrowser1->setPage(new PreviewPage(WebBrowser1));
  layout->addWidget(WebBrowser1);
  // A new load also starts when the user follows a link or goes back, so the flag follows the
  // view's signals and not just Navigate.
  connect(WebBrowser1, &QWebEngineView::loadStarted, this, [this] { FInteractive = false; });
  connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this] { FInteractive = true; });

  AddMenuItem(QStringLiteral("前に戻る(&B)"), cmBack);
  AddMenuItem(QStringLiteral("次に進む(&F)"), cmForward);
  AddMenuItem(QStringLiteral("中止(&P)"), cmStop);
  AddMenuItem(QStringLiteral("最新の情報に更新(&R)"), cmRefresh);
  AddMenuItem(QStringLiteral("-"), 4);
  AddMenuItem(QStringLiteral("ソース(&V)"), cmSource);
  AddMenuItem(QStringLiteral("-"), 6);
  AddMenuItem(QStringLiteral("インターネット オプション(&O)..."), cmOptions);

  AddToolButton(QStringLiteral("前へ"), QStringLiteral("前のページを表示"), 14, cmBack);
  AddToolButton(QStringLiteral("次へ"), QStringLiteral("次のページを表示"), 15, cmForward);
  AddToolButton(QStringLiteral("中止"), QStringLiteral("読み込みを中止"), 16, cmStop);
  AddToolButton(QStringLiteral("更新"), QStringLiteral("ページの再読み込み"), 17, cmRefresh);
  // The separator and the source button are created hidden; the source command stays reachable
  // from the menu.
  AddToolSeparator()->setVisible(false);
  AddToolButton(QStringLiteral("ソース"), QStringLiteral("ソースの表示"), 18, cmSource)->setVisible(false);
}

// A read that ends in anything but Read gives an empty address, which LoadFile turns into a blank
// page.
QString TFBrowser::ShortcutUrl(const QString& path) {
  const RegularFileRead read = ReadRegularFile(path, MaxShortcutBytes);
  if (read.result != RegularFileRead::Read)
    return {};
  QByteArray url;
  IniDocument::Parse(read.data).Value("InternetShortcut", "URL", &url);
  return QString::fromUtf8(url);
}

void TFBrowser::Navigate(const QUrl& url) {
  // Cleared here without waiting for loadStarted, so that no save, print or source command acts on
  // the outgoing page in between.
  FInteractive = false;
  WebBrowser1->setUrl(url);
}

bool TFBrowser::LoadFile(const QString& path) {
  // Asking for the current file again returns the earlier result without reloading, so the user's
  // place in the page is kept. The empty path is excluded and goes on to the blank page below,
  // which lets the previous file go.
  if (!path.isEmpty() && path == FCurrentFile)
    return FLoaded;
  FCurrentFile = path;
  if (!IsRegularFile(path)) {
    Navigate(QUrl(QStringLiteral("about:blank")));
    FLoaded = false;
    return false;
  }
  if (LowerExtension(path) == QLatin1String(".url")) {
    // A shortcut with no usable address has an empty scheme and so shows the blank page; LoadFile
    // still returns true for it, because the file itself was there.
    const QUrl url(ShortcutUrl(path), QUrl::TolerantMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    // Other schemes (file:, javascript:, ...) would let a downloaded
    // shortcut open what the user did not ask for.
    Navigate(web ? url : QUrl(QStringLiteral("about:blank")));
  } else {
    Navigate(QUrl::fromEncoded(FileName::FileUrl(path)));
  }
  FLoaded = true;
  return true;
}

void TFBrowser::ActionClick(int tag) {
  switch (tag) {
    case cmBack: WebBrowser1->back(); break;
    case cmForward: WebBrowser1->forward(); break;
    case cmStop: WebBrowser1->stop(); break;
    case cmRefresh: WebBrowser1->reload(); break;
    case cmSource:
      if (FInteractive)
        ViewSource();
      break;
    case cmOptions: OpenInternetOptions(); break;
    default: break;
  }
}

void TFBrowser::ViewSource() {
  // The window has no parent and no member refers to it: WA_DeleteOnClose frees it when closed,
  // and its page goes with it as a child.
  auto* source = new QWebEngineView;
  source->setAttribute(Qt::WA_DeleteOnClose);
  source->setPage(new PreviewPage(source));
  source->setWindowTitle(QStringLiteral("ソース - ") + WebBrowser1->url().toDisplayString());
  source->setObjectName(QStringLiteral("BrowserSource"));
  source->resize(720, 540);
  source->setUrl(QUrl(QStringLiteral("view-source:") + WebBrowser1->url().toString(QUrl::FullyEncoded)));
  source->show();
}

void TFBrowser::OpenInternetOptions() {
  // The desktop's own network and proxy settings, whichever is installed.
  const struct {
    const char* program;
    QStringList arguments;
  } panels[] = {
      {"gnome-control-center", {QStringLiteral("network")}},
      {"systemsettings", {QStringLiteral("kcm_proxy")}},
      {"nm-connection-editor", {}},
  };
  // The order of the table is the order of preference: the first program found on the search path
  // is started and the rest are not tried. The warning appears only when none is found.
  for (const auto& panel : panels) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(panel.program));
    if (!program.isEmpty()) {
      Launch::StartProgram(program, panel.arguments);
      return;
    }
  }
  Prompt::ShowWarning(QStringLiteral("ネットワークの設定を開くプログラムが見つかりません。"));
}

void TFBrowser::SaveAs() {
  if (!FInteractive)
    return;
  FileDialogRequest request;
  request.kind = FileDialogRequest::Save;
  request.filter = QStringLiteral("Web ページ、HTML のみ (*.htm;*.html)|*.htm;*.html");
  QString name = WebBrowser1->url().fileName();
  // An address ending in another extension, or in none, gets a neutral name that fits the filter:
  // "list.php" is offered as "page.html", while "index.htm" is kept.
  if (LowerExtension(name) != QLatin1String(".htm") && LowerExtension(name) != QLatin1String(".html"))
    name = QStringLiteral("page.html");
  request.fileName = name;
  if (!Prompt::FileDialog(request, this))
    return;
  const QString target = request.fileName;
  // toHtml returns at once and delivers the text later, so the lambda takes its own copy of the
  // target name. Saved is emitted only from here; a cancelled dialog emits nothing.
  WebBrowser1->page()->toHtml([this, target](const QString& html) {
    int error = 0;
    const bool ok = CheckedFileWriter::Save(target, html.toUtf8(), &error);
    if (!ok)
      Prompt::ShowWarning(FileName::Display(target) + QStringLiteral(" に保存できませんでした。\r\n") +
                              QString::fromLocal8Bit(::strerror(error)),
                          this);
    Q_EMIT Saved(ok);
  });
}

void TFBrowser::Print() {
  if (!FInteractive)
    return;
  // With this variable set, the page goes to a PDF file at that path, on A4 without margins, and
  // no printer dialog opens. Printed reports true only if the PDF has content and was written; an
  // empty result leaves the file unwritten.
  const QString printTo = qEnvironmentVariable("KIVO_PRINT_TO");
  if (!printTo.isEmpty()) {
    WebBrowser1->page()->printToPdf(
        [this, printTo](const QByteArray& pdf) {
          Q_EMIT Printed(!pdf.isEmpty() && CheckedFileWriter::Save(printTo, pdf));
        },
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    return;
  }
  if (!PrinterSetup(this))
    return;
  // Connected for one signal only; a lasting connection would add a handler with each print and
  // emit Printed several times for one job.
  connect(
      WebBrowser1, &QWebEngineView::printFinished, this, [this](bool ok) { Q_EMIT Printed(ok); },
      Qt::SingleShotConnection);
  // print only starts the job, so the printer object has to stay alive until printFinished
  // arrives.
  WebBrowser1->print(&Printer());
}
