/*
 * Fills a temporary folder with small source files, makes further folders beside them and quotes
 * arguments for command lines.
 */
#include "ArchiveTestFiles.h"

#include <QDir>

#include "ArchiverLibrary.h"

ArchiveTestFiles::ArchiveTestFiles() {
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "line " + std::to_string(i % 37) + " of a compressible text\n";
  WriteFile(src() + "a.txt", text);
  WriteFile(src() + "b.dat", std::string(3000, 'b'));
  WriteFile(src() + ".hidden", "secret");
  WriteFile(src() + "sub/c.txt", "deep file\n");
}

std::string ArchiveTestFiles::Folder(const std::string& name) const {
  QDir().mkpath(QString::fromStdString(root() + name));
  return root() + name + "/";
}

std::string Q(const std::string& text) { return "\"" + text + "\" "; }
