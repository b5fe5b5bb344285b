#pragma once
// What kind of sound or video a file holds: by its extension, else by the
// signature in its first 32 bytes. Video codes have the high bit set, so
// they are negative as signed numbers.
//
// Threading: any thread; reads only regular files.

#include <QString>

#include <cstdint>

enum MediaType : std::uint32_t {
  mtNone = 0,
  mtWave = 1,
  mtAiff = 2,
  mtMidi = 3,
  mtAvi = 0x80000004,
  mtQuickTime = 0x80000005,
  mtMpeg = 0x80000006,
  mtMp3 = 7,
  mtAu = 8,
  mtWma = 9,
  mtWmv = 0x8000000A,
  mtAsf = 0x8000000B,
  mtCdAudio = 12,
};

MediaType MediaTypeOf(const QString& fileName);
bool IsVideoFile(const QString& fileName);
