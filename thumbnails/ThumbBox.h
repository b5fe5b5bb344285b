#pragma once
// The size of the thumbnails the program shows, stores and exports, one
// setting for the whole process ([Thumbnail] Width and Height). Views frame
// the box with one pixel, so their tiles are two pixels larger each way.
// Read at settings load; atomic so the workers may read it at any time.

#include <atomic>

class ProfileFile;

inline std::atomic<int> ThumbBoxWidth{160};
inline std::atomic<int> ThumbBoxHeight{120};

// Reads both as integers without a range check, as they were always stored.
void ReadThumbBoxSettings(ProfileFile& ini);
