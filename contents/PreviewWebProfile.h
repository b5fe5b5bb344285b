#pragma once
// The browser engine's profile for previews: off the record (nothing of a
// previewed page stays in the user's home), downloads refused, and a local
// page may not reach the network on its own: requests from a file:// page
// to anything but local schemes are blocked, so previewing a saved page
// never calls home. A link the user follows still loads (the request is a
// main-frame navigation), and so do pages of remote sites themselves.
//
// Threading: UI thread only.

class QWebEngineProfile;
class QWebEngineSettings;

class PreviewWebProfile {
public:
  // The one profile of the program, made on first use. Before that the
  // engine's sandbox is switched off when the program runs as root (where
  // the engine refuses to start with it).
  static QWebEngineProfile* Instance();
  // The rules every preview page runs with.
  static void ApplySettings(QWebEngineSettings* settings, bool javaScript);
};
