/*
 * Reads and writes JPEG data in memory through libjpeg, whose fatal errors jump back and become
 * return values. Decoding first reads the header and settles scale and colour space, then checks
 * the dimensions and allocates the bitmap, and only then reads rows into it, so rows finished
 * before an error are still there to be shown. Encoding feeds the bitmap's rows to the library and
 * gathers its output in a byte array through a custom destination. The orientation is found by
 * walking the file's markers without the library.
 */
#include "contents/JpegCodec.h"

#include "contents/JpegHandles.h"

#include <jerror.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The library requires that this handler does not return. The cast needs pub to be the first
// member of JpegErrorManager. StartDecode, ReadRows and WriteRows each call setjmp anew, because a
// jump target is dead once the function that set it has returned.
extern "C" void KivoJpegErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::longjmp(error->jump, 1);
}

extern "C" void KivoJpegEmitMessage(j_common_ptr cinfo, int level) {
  // A file cut short decodes to grey rows without an error; it counts as broken.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
    reinterpret_cast<JpegErrorManager*>(cinfo->err)->truncated = true;
}

namespace {

void InitError(JpegErrorManager& error) {
  // Fills in the default handlers, so it has to run before the two replacements below.
  jpeg_std_error(&error.pub);
  error.pub.error_exit = KivoJpegErrorExit;
  error.pub.emit_message = KivoJpegEmitMessage;
  error.truncated = false;
}

constexpr long MaxDecoderMemory = 256L * 1024 * 1024;

}  // namespace

JpegDecompress::JpegDecompress() {
  InitError(error);
  // Set before the create call, which already reports errors through it; info.mem exists only
  // after that call.
  info.err = &error.pub;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = MaxDecoderMemory;
}

JpegCompress::JpegCompress() {
  InitError(error);
  info.err = &error.pub;
  jpeg_create_compress(&info);
}

namespace {

// Everything between setjmp and a possible longjmp is plain data, so a
// jump leaves nothing undestroyed; the bitmap is allocated by the caller.
bool StartDecode(JpegDecompress& d, const QByteArray& data, int scale) {
  if (setjmp(d.error.jump))
    return false;
  jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
    return false;
  d.info.scale_num = 1;
  d.info.scale_denom = 1u << std::clamp(scale, 0, 3);
  // The library turns YCCK into CMYK but neither of them into RGB, so four-channel files stay CMYK
  // here and ReadRows converts them.
  if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
    d.info.out_color_space = JCS_CMYK;
  else
    d.info.out_color_space = JCS_EXT_BGR;
  // Makes the scaled output size known before decompression starts, so that Decode can allocate
  // the bitmap first.
  jpeg_calc_output_dimensions(&d.info);
  return true;
}

struct RowState {
  JDIMENSION cutAt = 0;  // the first output row after the data ran out
  bool stopped = false;
};

bool ReadRows(JpegDecompress& d, unsigned char** rows, unsigned char* cmykRow, const std::function<bool()>& stop,
              RowState& state) {
  if (setjmp(d.error.jump))
    return false;
  if (!jpeg_start_decompress(&d.info))
    return false;
  while (d.info.output_scanline < d.info.output_height) {
    if (stop && stop()) {
      state.stopped = true;
      return false;
    }
    const JDIMENSION y = d.info.output_scanline;
    JSAMPROW target = cmykRow ? cmykRow : rows[y];
    if (jpeg_read_scanlines(&d.info, &target, 1) != 1)
      return false;
    if (cmykRow) {
      // Adobe writes CMYK inverted; others store ink amounts.
      const bool inverted = d.info.saw_Adobe_marker;
      unsigned char* out = rows[y];
      for (JDIMENSION x = 0; x < d.info.output_width; ++x) {
        int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], ye = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          ye = 255 - ye;
          k = 255 - k;
        }
        // By now 255 means no ink, so each channel is its ink's value dimmed by black, in the
        // order blue, green, red. With c = 255 and k = 128 red is 128; with c = 0 it is 0.
        out[3 * x] = static_cast<unsigned char>(ye * k / 255);
        out[3 * x + 1] = static_cast<unsigned char>(m * k / 255);
        out[3 * x + 2] = static_cast<unsigned char>(c * k / 255);
      }
    }
    // Stored as y + 1 so that 0 can stand for no cut seen: data running out in row 0 gives 1, and
    // Decode takes the 1 off again.
    if (d.error.truncated && !state.cutAt)
      state.cutAt = y + 1;
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

// Collects the encoder's output in a QByteArray owned by the caller.
struct ByteDestination {
  // Must stay the first member, as the callbacks cast the library's pointer to it back to the
  // whole structure.
  jpeg_destination_mgr pub;
  QByteArray* out;
  unsigned char buffer[65536];
};

extern "C" void InitDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<ByteDestination*>(cinfo->dest);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
}

extern "C" boolean EmptyDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<ByteDestination*>(cinfo->dest);
  // The library calls this when the buffer is full and expects all of it to be taken, whatever
  // free_in_buffer says.
  d->out->append(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
  return TRUE;
}

extern "C" void TermDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<ByteDestination*>(cinfo->dest);
  // Only the used part is left to add: with 60000 of 65536 bytes free, 5536 are appended.
  d->out->append(reinterpret_cast<const char*>(d->buffer),
                 static_cast<qsizetype>(sizeof d->buffer - d->pub.free_in_buffer));
}

bool WriteRows(JpegCompress& c, const QImage& bitmap, int quality, ByteDestination& dest) {
  if (setjmp(c.error.jump))
    return false;
  dest.pub.init_destination = InitDestination;
  dest.pub.empty_output_buffer = EmptyDestination;
  dest.pub.term_destination = TermDestination;
  c.info.dest = &dest.pub;
  c.info.image_width = static_cast<JDIMENSION>(bitmap.width());
  c.info.image_height = static_cast<JDIMENSION>(bitmap.height());
  c.info.input_components = 3;
  c.info.in_color_space = JCS_EXT_BGR;
  // Derives its settings from in_color_space, so that is set first; it also resets the quality, so
  // jpeg_set_quality has to follow.
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, quality, TRUE);
  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.constScanLine(static_cast<int>(c.info.next_scanline)));
    jpeg_write_scanlines(&c.info, &row, 1);
  }
  jpeg_finish_compress(&c.info);
  return true;
}

}  // namespace

bool JpegCodec::ReadSize(const QByteArray& data, QSize& size) {
  JpegDecompress d;
  if (!StartDecode(d, data, 0))
    return false;
  size = QSize(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height));
  return true;
}

PictureOutcome JpegCodec::Decode(const QByteArray& data, QImage& bitmap, int scale, const std::function<bool()>& stop) {
  if (data.isEmpty())
    return PictureStatus::Broken;
  JpegDecompress d;
  if (!StartDecode(d, data, scale))
    return PictureStatus::Broken;
  // Counted at full size, so a reduced decode does not get round the limit: 16384 x 8192 is 2^27
  // pixels and refused even at scale 3. The check against the data size lets 1000 bytes claim at
  // most 1,024,000 pixels.
  const qint64 pixels = qint64(d.info.image_width) * d.info.image_height;
  if (d.info.output_width == 0 || d.info.output_height == 0)
    return PictureStatus::Broken;
  if (pixels > MaxPixels)
    return PictureStatus::TooLarge;
  // Even at its densest a JPEG spends some bits on every block.
  if (pixels > qint64(data.size()) * 1024)
    return PictureStatus::Broken;
  QImage image(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height), QImage::Format_BGR888);
  if (image.isNull())
    return PictureStatus::TooLarge;
  // The row pointers and the CMYK buffer live here, outside ReadRows, so that a jump out of its
  // loop skips no destructor.
  std::vector<unsigned char*> rows(image.height());
  for (int y = 0; y < image.height(); ++y)
    rows[y] = image.scanLine(y);
  std::vector<unsigned char> cmyk(d.info.out_color_space == JCS_CMYK ? 4 * d.info.output_width : 0);
  RowState state;
  const bool finished = ReadRows(d, rows.data(), cmyk.empty() ? nullptr : cmyk.data(), stop, state);
  // A stopped decode leaves the caller's bitmap untouched, however many rows were ready.
  if (state.stopped)
    return PictureStatus::Broken;
  // A progressive file that ends early has its first scans over the whole
  // picture; a sequential one shows the rows before the cut.
  const bool cut = d.error.truncated || !finished;
  const JDIMENSION shown = d.error.truncated ? state.cutAt - 1 : d.info.output_scanline;
  // A progressive file is read to its end before the first row comes out, so a cut is already
  // noticed at row 0 and shown is 0 although there may be a coarse picture.
  if (cut && shown == 0 && !d.info.progressive_mode)
    return PictureStatus::Broken;
  // Unit 1 is dots per inch: 72 becomes 72 / 0.0254, rounded to 2835 per metre. Other units keep
  // the image's default.
  if (d.info.density_unit == 1) {
    image.setDotsPerMeterX(qRound(d.info.X_density / 0.0254));
    image.setDotsPerMeterY(qRound(d.info.Y_density / 0.0254));
  }
  bitmap = image;
  return cut ? PictureStatus::CutOff : PictureStatus::Shown;
}

int JpegCodec::ReadOrientation(const QByteArray& data) {
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  const qsizetype size = data.size();
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
    return 1;
  qsizetype at = 2;
  // Markers up to the first frame header; EXIF sits in an APP1 segment.
  while (at + 4 <= size && p[at] == 0xFF) {
    const uchar marker = p[at + 1];
    // Stops at the scan data or a frame header; C4, C8 and CC lie in the same range but are no
    // frame headers.
    if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
      break;
    // The length counts its own two bytes but not the marker's two, hence the 2 + length in the
    // step to the next segment.
    const qsizetype length = (p[at + 2] << 8) | p[at + 3];
    if (length < 2 || at + 2 + length > size)
      break;
    const uchar* seg = p + at + 4;
    const qsizetype segSize = length - 2;
    // 14 bytes are the 6 of the identifier and the 8 of the TIFF header, so the reads up to u32(4)
    // stay inside the segment. An APP1 segment with other content is skipped.
    if (marker == 0xE1 && segSize >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
      const uchar* tiff = seg + 6;
      const qsizetype tiffSize = segSize - 6;
      const bool little = tiff[0] == 'I' && tiff[1] == 'I';
      if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
      auto u16 = [&](qsizetype o) -> quint32 {
        return little ? qFromLittleEndian<quint16>(tiff + o) : qFromBigEndian<quint16>(tiff + o);
      };
      auto u32 = [&](qsizetype o) -> quint32 {
        return little ? qFromLittleEndian<quint32>(tiff + o) : qFromBigEndian<quint32>(tiff + o);
      };
      // Offsets count from the TIFF header, not from the file's start; one below 8 would point
      // into the header itself.
      const quint32 ifd = u32(4);
      if (ifd < 8 || qint64(ifd) + 2 > tiffSize)
        return 1;
      const quint32 count = u16(ifd);
      for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = qint64(ifd) + 2 + 12 * qint64(i);
        if (entry + 12 > tiffSize)
          return 1;
        // Tag 0x0112 is the orientation and type 3 a 16-bit number, which sits in the first two
        // bytes of the entry's value field at offset 8.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
          const quint32 value = u16(entry + 8);
          return value >= 1 && value <= 8 ? int(value) : 1;
        }
      }
      return 1;
    }
    at += 2 + length;
  }
  return 1;
}

// Each pass tests whether the next stronger reduction would fall below the box, and the smallest n
// that matches wins. For 4000 x 3000 and a box of 1000 x 1000, sx is 2 (exactly 1000 left) but sy
// is 1, as a quarter of 3000 is only 750; the result 1 gives 2000 x 1500.
int JpegCodec::ChooseScale(int imageWidth, int imageHeight, int boxWidth, int boxHeight) {
  int sx = 3, sy = 3;
  for (int n = 2; n >= 0; --n) {
    if (8 * boxWidth / (1 << (2 - n)) > imageWidth)
      sx = n;
    if (8 * boxHeight / (1 << (2 - n)) > imageHeight)
      sy = n;
  }
  return std::min(sx, sy);
}

QByteArray JpegCodec::Encode(const QImage& bitmap, int quality) {
  // The rows go to the library as they lie in memory, so just this byte layout is accepted.
  if (bitmap.isNull() || bitmap.format() != QImage::Format_BGR888)
    return {};
  JpegCompress c;
  QByteArray bytes;
  // Keeps the 64 KB buffer off the stack.
  auto dest = std::make_unique<ByteDestination>();
  dest->out = &bytes;
  // Output gathered before an error is dropped, so the caller gets a complete file or nothing.
  if (!WriteRows(c, bitmap, quality, *dest))
    return {};
  return bytes;
}
