#!/usr/bin/env bash
# Thumbnail captures side by side in one run: CaptureVideoFrame against the
# ffmpegthumbnailer program on the same films (middle frame, film's own
# size; the program also writes a PNG), and CaptureHtmlImage (a 640 x 480
# snapshot of a local page) against headless Chromium's screenshot of the
# same page where a Chromium is installed. Run through scripts/bench.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KIVO_BUILD_DIR:-build-bench}
tool=$build/bin/bench_media
[ -x "$tool" ] || { echo "bench_media not built in $build" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KIVO_HOME=$work
reps=${REPS:-7}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Median wall time of a command, in milliseconds.
median_ms() {
  local times=()
  for _ in $(seq "$reps"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v n="$reps" 'NR == int(n / 2) + 1 { printf "%.1f", $1 / 1000 }'
}

ffmpeg -v error -f lavfi -i testsrc=size=640x480:rate=25:duration=20 -c:v mpeg4 -y "$work/sd.avi"
ffmpeg -v error -f lavfi -i testsrc=size=1280x720:rate=25:duration=20 -c:v libx264 -y "$work/hd.mp4" 2>/dev/null ||
  ffmpeg -v error -f lavfi -i testsrc=size=1280x720:rate=25:duration=20 -y "$work/hd.mp4"

echo "Middle frame of a 20 s film (ms), median of $reps   ours   ffmpegthumbnailer   ours/peer"
for film in sd.avi hd.mp4; do
  o=$("$tool" frame "$work/$film" "$reps")
  p=$(median_ms ffmpegthumbnailer -s 0 -t 50 -i "$work/$film" -o "$work/peer.png")
  printf "  %-40s %7s %12s %12s\n" "$film" "$o" "$p" "$(ratio "$o" "$p")"
done

cat > "$work/page.html" <<'HTML'
<html><body style="font-family:sans-serif"><h1>Snapshot</h1>
<p>本文のテキストと <b>太字</b> の段落。</p><table border=1><tr><td>1</td><td>2</td></tr></table></body></html>
HTML
o=$("$tool" html "$work/page.html" "$reps")
echo
echo "Snapshot of a local page (ms), median of $reps: ours $o"
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$chromium" ]; then
  p=$(median_ms "$chromium" --headless --no-sandbox --disable-gpu --window-size=640,480 \
    --screenshot="$work/peer.png" "file://$work/page.html")
  echo "  headless Chromium $p, ours/peer $(ratio "$o" "$p")"
else
  echo "  (no Chromium installed: no peer for the page snapshot)"
fi
