/*
 * Decodes an entry's stored JPEG and compares two entries by file and thumbnail size.
 */
#include "thumbnails/CatalogItem.h"

#include "contents/JpegCodec.h"
#include "thumbnails/CatalogItems.h"

TCatalogItem::TCatalogItem(TCatalogItems* owner) : Owner(owner), Added(TCatalogItems::Now()) {}

bool TCatalogItem::DecodeTo(QImage& bitmap) const {
  QImage decoded;
  // On failure the caller's bitmap keeps its old content.
  if (JpegCodec::Decode(Jpeg, decoded) != PictureStatus::Shown)
    return false;
  bitmap = std::move(decoded);
  return true;
}

// Added, the source size and the JPEG bytes play no part.
bool TCatalogItem::SameThumbnail(const TCatalogItem& other) const {
  return Name == other.Name && Size == other.Size && LastWrite == other.LastWrite && ThumbW == other.ThumbW &&
         ThumbH == other.ThumbH;
}
