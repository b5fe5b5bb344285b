#pragma once
// What became of one attempt to read a picture: shown whole, shown in part
// (the file ends early or turns bad after a sound header), or not shown and
// why. Readers return it instead of throwing; the image viewer turns the
// reason into its status text.
//
// The rule for a picture cut off, the same for every reader: nothing is
// allocated until the header is sound, within the pixel limit, and the
// bytes that are there could cover the whole picture at the format's
// densest coding (raw rows for BMP and TGA, a walk of the runs for RLE,
// deflate's 1032:1 for PNG, 1024 pixels a byte for JPEG). A picture that
// passes and then ends early or turns bad is shown when at least one row was
// decoded; what the data does not reach stays black (mid-grey in a JPEG's
// missing blocks, as libjpeg leaves them). So a cut-off JPEG, PNG or GIF
// shows its top part, and a cut-off BMP or TGA is refused.

#include <QString>

enum class PictureStatus {
  Shown,
  CutOff,         // shown, but the file ends early or turns bad
  TooLarge,       // over the pixel or memory limit
  Broken,         // the file is damaged before the first row
  UnknownFormat,  // no reader and no plug-in reads it
  Unreadable,     // missing, not a regular file, or not readable
};

struct PictureOutcome {
  PictureStatus status = PictureStatus::UnknownFormat;

  PictureOutcome() = default;
  PictureOutcome(PictureStatus s) : status(s) {}  // NOLINT: a status is an outcome
  explicit operator bool() const { return status == PictureStatus::Shown || status == PictureStatus::CutOff; }
  bool operator==(PictureStatus s) const { return status == s; }

  // The status-bar text of a picture that is not shown; empty when shown.
  QString Reason() const;
};
