#!/usr/bin/env bash
# The preview path of the contents pane against Qt, side by side in one run:
# from loading a 12-megapixel JPEG to the picture painted in a 1280 x 960
# pane, at natural size and shrunk to fit. Ours is the image viewer (loader,
# image box, smooth reduction, paint); the peer is QImageReader followed by
# a smooth QImage::scaled painted by a plain widget. In the fit mode ours is
# also set against a bare DCT-scaled decode of the same file at the same
# scale (the floor of any fit-mode preview; goal: within 1.5 times). Then the
# Down key held through 50 photographs shown by the contents pane: the
# longest event-loop stall (goal: none over 50 ms). Then the peak memory of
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

o=$("$tool" show "$work/photo.jpg" ours fit "$reps" 2>/dev/null)
d=$("$tool" show "$work/photo.jpg" dct fit "$reps" 2>/dev/null)
echo
echo "Fit mode against a bare DCT-scaled decode (ms)"
printf "  ours %7s   decode %7s   ours/decode %6s   (goal <= 1.50)\n" "$o" "$d" "$(ratio "$o" "$d")"

# 50 photographs: five distinct 12 MP pictures, each under ten names.
mkdir "$work/photos"
for i in 0 1 2 3 4; do "$tool" makejpeg "$work/photos/p$i.jpg" 4000 3000 "$i" 2>/dev/null; done
for i in 0 1 2 3 4; do for k in 1 2 3 4 5 6 7 8 9; do cp "$work/photos/p$i.jpg" "$work/photos/p$i-$k.jpg"; done; done
echo
echo "Down held through $(ls "$work/photos" | wc -l) photographs (12 MP), one key every 33 ms"
for mode in fit natural; do
  read -r longest over < <("$tool" step "$work/photos" $mode 2>/dev/null)
  printf "  %-8s longest stall %4s ms   stalls over 50 ms: %s   (goal: 0)\n" "$mode" "$longest" "$over"
done

if [ -x /usr/bin/time ]; then
  echo
  echo "Peak memory, one process showing the picture fitted (KiB)"
  for peer in ours qt; do
    kb=$(/usr/bin/time -f %M "$tool" show "$work/photo.jpg" $peer fit 1 2>&1 >/dev/null | tail -1)
    printf "  %-6s %s\n" "$peer" "$kb"
  done
fi
