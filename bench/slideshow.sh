#!/usr/bin/env bash
# The slide show window stepping between 24-megapixel JPEGs shrunk to fit a
# 1280 x 960 window, from the key to the painted picture: the next picture
# (decoded ahead while the current one showed) and one that was not decoded
# ahead, set side by side with the same file decoded by QImageReader and
# smoothly scaled to the window in the same run (what any viewer pays for a
# picture it has not decoded yet). Then N pressed every 33 ms through the
# folder: the longest event-loop stall (goal: none over 50 ms). Run through
# scripts/bench (it builds with -DKIVO_BENCH=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KIVO_BUILD_DIR:-build-bench}
tool=$build/bin/bench_slideshow
[ -x "$tool" ] || { echo "bench_slideshow not built in $build" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KIVO_HOME=$work
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$work/run" "$work/photos"
reps=${REPS:-5}

for i in 0 1 2 3 4; do "$tool" makejpeg "$work/photos/p$i.jpg" 6000 4000 "$i" 2>/dev/null; done
echo "24 MP JPEGs (6000 x 4000), $(stat -c %s "$work/photos/p0.jpg") bytes each, median of $reps runs"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

read -r ahead cold < <("$tool" step "$work/photos" "$reps" 2>/dev/null)
floor=$("$tool" floor "$work/photos/p0.jpg" "$reps" 2>/dev/null)
echo
echo "Key to painted, fitted (ms)          ours   QImageReader+scaled   ours/peer"
printf "  next picture, decoded ahead   %7s   %7s               %6s\n" "$ahead" "$floor" "$(ratio "$ahead" "$floor")"
printf "  picture not decoded ahead     %7s   %7s               %6s\n" "$cold" "$floor" "$(ratio "$cold" "$floor")"

read -r longest over < <("$tool" stall "$work/photos" 2>/dev/null)
echo
echo "N every 33 ms through the folder: longest stall $longest ms, stalls over 50 ms: $over (goal: 0)"
