#!/usr/bin/env bash
# Picture loading and resampling against Qt and libvips, side by side in one
# run. Run through scripts/bench (it builds with -DKIVO_BENCH=ON).
#  1. Preview path: load a 12-megapixel JPEG and show it at natural size or
#     shrunk to fit a 1280 x 960 pane: our loader (+ FitInto), our JPEG
#     decoder with DCT scaling (+ FitInto), and QImageReader (+ smooth scaled).
#     Peak memory of one load + fit per process.
#  2. Resample of a 4000 x 3000 bitmap to 160 x 120 and 1600 x 1200 against
#     QImage::scaled(SmoothTransformation).
#  3. Whole-process thumbnail of the JPEG (decode, shrink, write a JPEG):
#     ours against vipsthumbnail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KIVO_BUILD_DIR:-build-bench}
tool=$build/bin/bench_images
[ -x "$tool" ] || { echo "bench_images not built in $build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
reps=${REPS:-7}

"$tool" makejpeg "$work/photo.jpg" 4000 3000
echo "12 MP JPEG: $(stat -c %s "$work/photo.jpg") bytes, median of $reps runs"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

echo
echo "Preview path (ms)          ours   ours+DCT   Qt     ours/Qt  DCT/Qt"
for fit in natural fit; do
  k=$("$tool" preview "$work/photo.jpg" kivo $fit "$reps")
  d=$("$tool" preview "$work/photo.jpg" kivo-dct $fit "$reps")
  q=$("$tool" preview "$work/photo.jpg" qt $fit "$reps")
  printf "  %-24s %6s %9s %7s   %6s  %6s\n" "$fit" "$k" "$d" "$q" "$(ratio "$k" "$q")" "$(ratio "$d" "$q")"
done
if [ -x /usr/bin/time ]; then
  echo
  echo "Peak memory, one load + fit (KiB)"
  for peer in kivo kivo-dct qt; do
    printf "  %-10s %s\n" "$peer" "$(peak_kb "$tool" preview "$work/photo.jpg" $peer fit 1)"
  done
fi

echo
echo "Resample 4000x3000 (ms)    ours   Qt smooth  ours/Qt"
for size in "160 120" "1600 1200"; do
  set -- $size
  k=$("$tool" resample kivo "$1" "$2" "$reps")
  q=$("$tool" resample qt "$1" "$2" "$reps")
  printf "  %-24s %6s %9s   %6s\n" "to ${1}x$2" "$k" "$q" "$(ratio "$k" "$q")"
done

if command -v vipsthumbnail >/dev/null && command -v hyperfine >/dev/null; then
  echo
  echo "Whole-process thumbnail 160x120 of the JPEG (decode, shrink, write JPEG)"
  hyperfine -N --warmup 2 --runs "$reps" --export-json "$work/h.json" \
    -n ours "$tool thumbfile $work/photo.jpg 160 120 $work/ours.jpg" \
    -n vipsthumbnail "vipsthumbnail $work/photo.jpg --size 160x120 -o $work/vips.jpg" >/dev/null
  python3 - "$work/h.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] * 1000 for x in json.load(open(sys.argv[1]))["results"]}
print(f"  ours {r['ours']:.2f} ms, vipsthumbnail {r['vipsthumbnail']:.2f} ms, ours/vips {r['ours'] / r['vipsthumbnail']:.2f}")
PY
else
  echo "vipsthumbnail or hyperfine missing: whole-process comparison skipped"
fi
