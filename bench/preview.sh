#!/usr/bin/env bash
# The preview path of the contents pane against Qt, side by side in one run:
# from loading a 12-megapixel JPEG to the picture painted in a 1280 x 960
# pane, at natural size and shrunk to fit. Ours is the image viewer (loader,
# image box, smooth reduction, paint); the peer is QImageReader followed by
# a smooth QImage::scaled painted by a plain widget. Then the peak memory of
# one process of each. Run through scripts/bench (it builds with
# -DKIVO_BENCH=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KIVO_BUILD_DIR:-build-bench}
tool=$build/bin/bench_preview
[ -x "$tool" ] || { echo "bench_preview not built in $build" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KIVO_HOME=$work  # the viewer keeps its zoom mode in the settings file
reps=${REPS:-7}

"$tool" makejpeg "$work/photo.jpg" 4000 3000 2>/dev/null
echo "12 MP JPEG (4000 x 3000): $(stat -c %s "$work/photo.jpg") bytes, median of $reps runs"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "Load to painted (ms)   ours     Qt     ours/Qt"
for mode in natural fit; do
  o=$("$tool" show "$work/photo.jpg" ours $mode "$reps" 2>/dev/null)
  q=$("$tool" show "$work/photo.jpg" qt $mode "$reps" 2>/dev/null)
  printf "  %-18s %7s %7s   %6s\n" "$mode" "$o" "$q" "$(ratio "$o" "$q")"
done

if [ -x /usr/bin/time ]; then
  echo
  echo "Peak memory, one process showing the picture fitted (KiB)"
  for peer in ours qt; do
    kb=$(/usr/bin/time -f %M "$tool" show "$work/photo.jpg" $peer fit 1 2>&1 >/dev/null | tail -1)
    printf "  %-6s %s\n" "$peer" "$kb"
  done
fi
