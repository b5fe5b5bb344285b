/*
 * Builds the one web engine profile that previews share and sets the rules for its pages. The
 * first call of Instance does the whole setup, and later calls return the same pointer. From then
 * on the interceptor judges requests by their scheme, the page they come from and the kind of
 * navigation. ApplySettings is separate so that it can also be used on other settings objects,
 * with JavaScript as the one choice left to the caller.
 */
#include "contents/PreviewWebProfile.h"

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <unistd.h>

namespace {

bool IsLocalScheme(const QString& scheme) {
  return scheme == QLatin1String("file") || scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
         scheme == QLatin1String("about") || scheme == QLatin1String("qrc") || scheme == QLatin1String("view-source");
}

class LocalPageGuard : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (IsLocalScheme(info.requestUrl().scheme()))
      return;
    // Either sign is enough: the first-party URL speaks for the top-level page, the initiator for
    // the document that started the request.
    const bool fromLocalPage = info.firstPartyUrl().isLocalFile() || info.initiator().scheme() == QLatin1String("file");
    // Both conditions must hold, so a link followed inside an embedded frame, or a form
    // submission, does not count as the user's navigation.
    const bool userNavigation = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                                info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeLink;
    if (fromLocalPage && !userNavigation)
      info.block(true);
  }
};

}  // namespace

QWebEngineProfile* PreviewWebProfile::Instance() {
  static QWebEngineProfile* profile = [] {
    // The engine will not start its sandbox as root (CI runs so).
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without a storage name the profile is off the record. The application object owns it, so
    // that object must exist before the first call.
    auto* made = new QWebEngineProfile(QCoreApplication::instance());
    made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The profile does not take ownership of an interceptor; making it a child gives it the same
    // lifetime.
    made->setUrlRequestInterceptor(new LocalPageGuard(made));
    QObject::connect(made, &QWebEngineProfile::downloadRequested, made,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    // Pages start from the profile's settings, so JavaScript is on unless a page's own settings
    // turn it off.
    ApplySettings(made->settings(), true);
    return made;
  }();
  return profile;
}

void PreviewWebProfile::ApplySettings(QWebEngineSettings* settings, bool javaScript) {
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, javaScript);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // A saved page reads its own pictures and styles beside it.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}
