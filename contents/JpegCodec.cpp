#include "contents/JpegCodec.h"

#include "contents/JpegHandles.h"

#include <jerror.h>

#include <algorithm>
#include <memory>
#include <vector>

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
  jpeg_std_error(&error.pub);
  error.pub.error_exit = KivoJpegErrorExit;
  error.pub.emit_message = KivoJpegEmitMessage;
  error.truncated = false;
}

constexpr long MaxDecoderMemory = 256L * 1024 * 1024;

}  // namespace

JpegDecompress::JpegDecompress() {
  InitError(error);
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
  if (setjmp(d.error.jump)) return false;
  jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  d.info.scale_num = 1;
  d.info.scale_denom = 1u << std::clamp(scale, 0, 3);
  if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
    d.info.out_color_space = JCS_CMYK;
  else
    d.info.out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&d.info);
  return true;
}

bool ReadRows(JpegDecompress& d, unsigned char** rows, unsigned char* cmykRow) {
  if (setjmp(d.error.jump)) return false;
  if (!jpeg_start_decompress(&d.info)) return false;
  while (d.info.output_scanline < d.info.output_height) {
    const JDIMENSION y = d.info.output_scanline;
    JSAMPROW target = cmykRow ? cmykRow : rows[y];
    if (jpeg_read_scanlines(&d.info, &target, 1) != 1) return false;
    if (cmykRow) {
      // Adobe writes CMYK inverted; others store ink amounts.
      const bool inverted = d.info.saw_Adobe_marker;
      unsigned char* out = rows[y];
      for (JDIMENSION x = 0; x < d.info.output_width; ++x) {
        int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], ye = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
        if (!inverted) {
          c = 255 - c; m = 255 - m; ye = 255 - ye; k = 255 - k;
        }
        out[3 * x] = static_cast<unsigned char>(ye * k / 255);
        out[3 * x + 1] = static_cast<unsigned char>(m * k / 255);
        out[3 * x + 2] = static_cast<unsigned char>(c * k / 255);
      }
    }
    if (d.error.truncated) return false;
  }
  jpeg_finish_decompress(&d.info);
  return !d.error.truncated;
}

// Collects the encoder's output in a QByteArray owned by the caller.
struct ByteDestination {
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
  d->out->append(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
  return TRUE;
}

extern "C" void TermDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<ByteDestination*>(cinfo->dest);
  d->out->append(reinterpret_cast<const char*>(d->buffer),
                 static_cast<qsizetype>(sizeof d->buffer - d->pub.free_in_buffer));
}

bool WriteRows(JpegCompress& c, const QImage& bitmap, int quality, ByteDestination& dest) {
  if (setjmp(c.error.jump)) return false;
  dest.pub.init_destination = InitDestination;
  dest.pub.empty_output_buffer = EmptyDestination;
  dest.pub.term_destination = TermDestination;
  c.info.dest = &dest.pub;
  c.info.image_width = static_cast<JDIMENSION>(bitmap.width());
  c.info.image_height = static_cast<JDIMENSION>(bitmap.height());
  c.info.input_components = 3;
  c.info.in_color_space = JCS_EXT_BGR;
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
  if (!StartDecode(d, data, 0)) return false;
  size = QSize(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height));
  return true;
}

bool JpegCodec::Decode(const QByteArray& data, QImage& bitmap, int scale) {
  if (data.isEmpty()) return false;
  JpegDecompress d;
  if (!StartDecode(d, data, scale)) return false;
  const qint64 pixels = qint64(d.info.image_width) * d.info.image_height;
  if (d.info.output_width == 0 || d.info.output_height == 0 || pixels > MaxPixels) return false;
  QImage image(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height),
               QImage::Format_BGR888);
  if (image.isNull()) return false;
  std::vector<unsigned char*> rows(image.height());
  for (int y = 0; y < image.height(); ++y) rows[y] = image.scanLine(y);
  std::vector<unsigned char> cmyk(d.info.out_color_space == JCS_CMYK ? 4 * d.info.output_width : 0);
  if (!ReadRows(d, rows.data(), cmyk.empty() ? nullptr : cmyk.data())) return false;
  if (d.info.density_unit == 1) {
    image.setDotsPerMeterX(qRound(d.info.X_density / 0.0254));
    image.setDotsPerMeterY(qRound(d.info.Y_density / 0.0254));
  }
  bitmap = image;
  return true;
}

int JpegCodec::ChooseScale(int imageWidth, int imageHeight, int boxWidth, int boxHeight) {
  int sx = 3, sy = 3;
  for (int n = 2; n >= 0; --n) {
    if (8 * boxWidth / (1 << (2 - n)) > imageWidth) sx = n;
    if (8 * boxHeight / (1 << (2 - n)) > imageHeight) sy = n;
  }
  return std::min(sx, sy);
}

QByteArray JpegCodec::Encode(const QImage& bitmap, int quality) {
  if (bitmap.isNull() || bitmap.format() != QImage::Format_BGR888) return {};
  JpegCompress c;
  QByteArray bytes;
  auto dest = std::make_unique<ByteDestination>();
  dest->out = &bytes;
  if (!WriteRows(c, bitmap, quality, *dest)) return {};
  return bytes;
}
