/*
 * Translates between path lists and the desktops' clipboard formats: MakeMimeData writes them,
 * Read parses them, and Put and Get apply the two to the application clipboard. HasFiles runs the
 * full Read, so it agrees with what a paste would receive.
 */
#include "platform/shell/ShellClipboard.h"

#include "platform/FileName.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace {
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");
}  // namespace

QMimeData* ShellClipboard::MakeMimeData(const QStringList& paths, bool cut) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  // The payload is the verb, then a newline before each URL and none at the end: two files give
  // "copy", URL 1 and URL 2 on three lines.
  QByteArray gnome = cut ? "cut" : "copy";
  for (const QString& path : paths) {
    // Percent-encoded from the bytes: fromLocalFile would turn raw bytes into U+FFFD.
    const QUrl url = QUrl::fromEncoded(FileName::FileUrl(path));
    urls.append(url);
    gnome += '\n' + url.toEncoded();
  }
  data->setUrls(urls);
  data->setData(kGnomeFiles, gnome);
  if (cut)
    data->setData(kKdeCut, "1");
  return data;
}

ShellClipboard::Files ShellClipboard::Read(const QMimeData* data) {
  Files files;
  if (!data)
    return files;
  QList<QUrl> urls;
  if (data->hasFormat(kGnomeFiles)) {
    const QList<QByteArray> lines = data->data(kGnomeFiles).split('\n');
    files.cut = !lines.isEmpty() && lines.first().trimmed() == "cut";
    for (qsizetype i = 1; i < lines.size(); ++i)
      if (!lines[i].trimmed().isEmpty())
        urls.append(QUrl::fromEncoded(lines[i].trimmed()));
  } else {
    urls = data->urls();
    files.cut = data->data(kKdeCut).startsWith('1');
  }
  // URLs that are not local are dropped, so a list of web links alone reads as no files. Going
  // through the percent-encoded bytes keeps names that are not valid UTF-8 intact up to
  // FileName::Decode.
  for (const QUrl& url : urls)
    if (url.isLocalFile())
      files.paths.append(FileName::Decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
  return files;
}

bool ShellClipboard::HasFiles(const QMimeData* data) { return !Read(data).paths.isEmpty(); }

void ShellClipboard::Put(const QStringList& paths, bool cut) {
  // The clipboard takes ownership of the new QMimeData.
  QGuiApplication::clipboard()->setMimeData(MakeMimeData(paths, cut));
}

ShellClipboard::Files ShellClipboard::Get() { return Read(QGuiApplication::clipboard()->mimeData()); }
