/* The floor of a JPEG thumbnail: the least any thumbnailer on libjpeg-turbo
 * has to do. For every file of a folder: read it whole, decode it with DCT
 * scaling (the largest reduction that keeps both axes at least as large as
 * the box, the rule the maker uses) and box-average it into the box keeping
 * its aspect. Prints a checksum of the thumbnails so nothing is skipped.
 *
 *   kivo_bench_thumbfloor <folder> [boxW boxH]
 */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

static unsigned char* ReadAll(const char* path, unsigned long* size) {
  FILE* f = fopen(path, "rb");
  if (!f)
    return NULL;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char* data = n > 0 ? malloc((size_t)n) : NULL;
  if (data && fread(data, 1, (size_t)n, f) != (size_t)n) {
    free(data);
    data = NULL;
  }
  fclose(f);
  *size = (unsigned long)n;
  return data;
}

static int ChooseScale(int width, int height, int boxW, int boxH) {
  int sx = 3, sy = 3;
  for (int n = 2; n >= 0; --n) {
    if (8 * boxW / (1 << (2 - n)) > width)
      sx = n;
    if (8 * boxH / (1 << (2 - n)) > height)
      sy = n;
  }
  return sx < sy ? sx : sy;
}

/* Area average of a w x h RGB picture into tw x th. */
static unsigned long BoxAverage(const unsigned char* src, int w, int h, unsigned char* dst, int tw, int th) {
  unsigned long sum = 0;
  for (int ty = 0; ty < th; ++ty) {
    const int y0 = (int)((long)ty * h / th), y1 = (int)((long)(ty + 1) * h / th);
    for (int tx = 0; tx < tw; ++tx) {
      const int x0 = (int)((long)tx * w / tw), x1 = (int)((long)(tx + 1) * w / tw);
      unsigned r = 0, g = 0, b = 0;
      for (int y = y0; y < y1; ++y) {
        const unsigned char* p = src + ((size_t)y * w + x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3)
          r += p[0], g += p[1], b += p[2];
      }
      const unsigned n = (unsigned)((y1 - y0) * (x1 - x0));
      unsigned char* q = dst + ((size_t)ty * tw + tx) * 3;
      q[0] = (unsigned char)((r + n / 2) / n);
      q[1] = (unsigned char)((g + n / 2) / n);
      q[2] = (unsigned char)((b + n / 2) / n);
      sum += q[0] + q[1] + q[2];
    }
  }
  return sum;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s folder [boxW boxH]\n", argv[0]);
    return 2;
  }
  const int boxW = argc > 3 ? atoi(argv[2]) : 160, boxH = argc > 3 ? atoi(argv[3]) : 120;
  DIR* dir = opendir(argv[1]);
  if (!dir)
    return 1;
  struct jpeg_decompress_struct info;
  struct jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  unsigned char* thumb = malloc((size_t)boxW * boxH * 3);
  unsigned long checksum = 0;
  int count = 0;
  char path[4096];
  struct dirent* entry;
  while ((entry = readdir(dir))) {
    const size_t len = strlen(entry->d_name);
    if (len < 4 || strcmp(entry->d_name + len - 4, ".jpg") != 0)
      continue;
    snprintf(path, sizeof path, "%s/%s", argv[1], entry->d_name);
    unsigned long size = 0;
    unsigned char* data = ReadAll(path, &size);
    if (!data)
      return 1;
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 1u << ChooseScale((int)info.image_width, (int)info.image_height, boxW, boxH);
    jpeg_start_decompress(&info);
    const int w = (int)info.output_width, h = (int)info.output_height;
    unsigned char* pixels = malloc((size_t)w * h * 3);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = pixels + (size_t)info.output_scanline * w * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    int tw = w, th = h;
    if (w > boxW || h > boxH) {
      const float f = (float)boxW / w < (float)boxH / h ? (float)boxW / w : (float)boxH / h;
      tw = (int)(w * f + 0.5f);
      th = (int)(h * f + 0.5f);
    }
    checksum += BoxAverage(pixels, w, h, thumb, tw, th);
    free(pixels);
    free(data);
    ++count;
  }
  closedir(dir);
  jpeg_destroy_decompress(&info);
  free(thumb);
  printf("%d thumbnails, checksum %lu\n", count, checksum);
  return 0;
}
