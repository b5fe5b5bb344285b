// Settings files are written by hand as often as by the program.

#include "platform/IniDocument.h"
#include "platform/ProfileFile.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  IniDocument doc = IniDocument::Parse(bytes);
  for (const QByteArray& section : doc.Sections()) {
    for (const auto& entry : doc.Entries(section)) {
      QByteArray value;
      doc.Value(section, entry.first, &value);
    }
  }
  doc.SetValue("Window", "Left", "124");
  doc.RemoveSection("Custom");
  QByteArray value;
  // An edit must survive its own serialisation.
  if (!IniDocument::Parse(doc.Serialize()).Value("Window", "Left", &value) || value != "124")
    __builtin_trap();
  int number = 0;
  ProfileFile::ParseInteger(QString::fromUtf8(bytes.left(64)), &number);
  return 0;
}
