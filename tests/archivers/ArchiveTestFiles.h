#pragma once
// A small tree of source files for the writing tests, in a temporary folder:
// two files at the top, a hidden one, and a sub-folder with one file.

#include <QTemporaryDir>

#include <string>

class ArchiveTestFiles {
public:
  ArchiveTestFiles();
  std::string root() const { return temp_.path().toStdString() + "/"; }
  std::string src() const { return root() + "src/"; }
  // A fresh empty folder below the temporary root, with a trailing '/'.
  std::string Folder(const std::string& name) const;
  std::string Path(const std::string& name) const { return root() + name; }

private:
  QTemporaryDir temp_;
};

// "text" in double quotes, for command lines.
std::string Q(const std::string& text);
