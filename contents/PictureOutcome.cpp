/*
 * Gives the user's text for each status; a picture that is on screen, whole or in part, gives an
 * empty string.
 */
#include "contents/PictureOutcome.h"

QString PictureOutcome::Reason() const {
  // There is no default label, so a compiler can warn when a new status has no case.
  switch (status) {
    case PictureStatus::Shown:
    case PictureStatus::CutOff: return {};
    case PictureStatus::TooLarge: return QStringLiteral("画像が大きすぎるため表示できません（メモリの上限を超えます）");
    case PictureStatus::Broken: return QStringLiteral("画像が壊れているため表示できません");
    case PictureStatus::UnknownFormat: return QStringLiteral("この形式の画像は表示できません");
    case PictureStatus::Unreadable: return QStringLiteral("ファイルを読めません");
  }
  return {};
}
