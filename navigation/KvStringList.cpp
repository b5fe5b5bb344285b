/*
 * Loads a string list from a settings section and stores it back; without a section name both
 * leave things as they are.
 */
#include "navigation/KvStringList.h"

#include "platform/ProfileFile.h"

qsizetype TKvStringList::IndexOf(const QString& text) const {
  for (qsizetype i = 0; i < size(); ++i)
    if (at(i).compare(text, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

void TKvStringList::LoadFrom(const ProfileFile& ini) {
  if (Section.isEmpty())
    return;
  // The section replaces the list; without this a second load would double the entries.
  clear();
  append(ini.ReadSection(Section));
}

void TKvStringList::Reload(const QString& iniPath) {
  ProfileFile ini(iniPath);
  ini.Flush();
  LoadFrom(ini);
}

bool TKvStringList::Store(const QString& iniPath) const {
  if (Section.isEmpty())
    return false;
  ProfileFile ini(iniPath);
  return ini.WriteList(Section, *this);
}
