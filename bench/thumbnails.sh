#!/usr/bin/env bash
# Thumbnails, side by side in one run.
#  1. Thumbnails per second on one core (every program pinned with taskset
#     to the same core) from two corpora of 200 photographs made here
#     (12 MP 4000 x 3000 and 2 MP 1600 x 1200, quality 90, 4:2:0): our
#     maker into the 160 x 120 box; the floor, a bare libjpeg-turbo decode
#     with the same DCT scaling and a box average; vipsthumbnail with one
#     thread; GraphicsMagick with a size hint (gm batch, so one process for
#     the corpus). Each program's own start-up is taken out: its time on a
#     folder of one picture is subtracted and the rest divided by 199, so
#     the rate is what one more thumbnail costs. The peers also write each
#     thumbnail as a JPEG, which ours and the floor do not (well under 1 ms
#     a thumbnail). The corpus is run in rounds of one run of each program,
#     and the best of each counts: on a shared machine other work only
#     ever adds time. Goal: ours within 1.05x of the floor and
#     ahead of both peers.
#  2. A folder of 5,000 pictures (640 x 480) in the file list's thumbnail
#     style, with an empty and then a filled catalog, and with the catalog
#     turned off: when the first screen of thumbnails was painted, when all
#     were made, the longest event-loop stall meanwhile (goal: under 50 ms),
#     and the peak memory against a folder of 500. The tiles live in 50
#     slots and a scratch file, so without the catalog (which holds every
#     thumbnail of the folder in memory) the peak should stay flat. Not
#     pinned: the window's thread and its workers spread over the cores as
#     on a desktop (on two shared cores other programs' work shows up as
#     stalls of its own).
# Run through scripts/bench (it builds with -DKIVO_BENCH=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KIVO_BUILD_DIR:-build-bench}
bin=$build_dir/bin
floor=$bin/kivo_bench_thumbfloor
maker=$bin/kivo_bench_thumbmaker
view=$bin/kivo_bench_thumbview
[ -x "$floor" ] && [ -x "$maker" ] && [ -x "$view" ] ||
  cmake --build "$build_dir" --target kivo_bench_thumbfloor kivo_bench_thumbmaker kivo_bench_thumbview
for tool in vipsthumbnail gm hyperfine taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export KIVO_HOME=$work/home
mkdir "$KIVO_HOME"
cpu=${KIVO_BENCH_CPU:-$(($(nproc) - 1))}
runs=${KIVO_BENCH_RUNS:-5}
count=${KIVO_BENCH_PICTURES:-200}

# The four programs over folder $1, as hyperfine arguments in commands.
programs() {
  commands=(
    -n "ours $1" "taskset -c $cpu $maker make $work/$1"
    -n "floor $1" "taskset -c $cpu $floor $work/$1"
    -n "vipsthumbnail $1"
    "VIPS_CONCURRENCY=1 taskset -c $cpu vipsthumbnail $work/$1/*.jpg --size 160x120 -o $work/vips/%s.jpg"
    -n "gm $1" "taskset -c $cpu gm batch -stop-on-error on $work/gm-$1.txt"
  )
}
timed() {
  hyperfine "$@" >/dev/null 2>"$work/hyperfine.txt" || { cat "$work/hyperfine.txt" >&2; exit 1; }
}

echo "Thumbnails per second on core $cpu, 160x120, best of $runs runs"
printf "  %-8s %-14s %10s %9s %11s\n" corpus program "thumbs/s" "x floor" "start-up"
for corpus in "12 MP:4000:3000" "2 MP:1600:1200"; do
  IFS=: read -r label width height <<<"$corpus"
  dir=$work/corpus
  rm -rf "$dir" "$work/one" "$work/vips" "$work/gm"
  "$maker" corpus "$dir" "$width" "$height" "$count"
  mkdir "$work/one" "$work/vips" "$work/gm"
  cp "$dir/p0000.jpg" "$work/one/"
  for folder in corpus one; do
    for file in "$work/$folder"/*.jpg; do
      echo "convert -size 320x240 $file -thumbnail 160x120 $work/gm/$(basename "$file")"
    done >"$work/gm-$folder.txt"
  done
  rm -f "$work"/rate-*.json
  programs one
  timed --warmup 2 --runs "$runs" --export-json "$work/rate-one.json" "${commands[@]}"
  # Rounds of one run of each over the corpus, so a change in the load of
  # the machine falls on all of them alike.
  programs corpus
  for round in $(seq "$runs"); do
    timed --runs 1 --export-json "$work/rate-$round.json" "${commands[@]}"
  done
  python3 - "$label" "$count" "$work"/rate-*.json <<'PY'
import json, sys
label, count = sys.argv[1], int(sys.argv[2])
best = {}
for name in sys.argv[3:]:
    for r in json.load(open(name))["results"]:
        best[r["command"]] = min(best.get(r["command"], r["min"]), r["min"])
rate = {p: (count - 1) / (best[f"{p} corpus"] - best[f"{p} one"])
        for p in ("ours", "floor", "vipsthumbnail", "gm")}
for p in rate:
    print(f"  {label:8s} {p:14s} {rate[p]:10.1f} {rate['floor'] / rate[p]:8.3f}x "
          f"{best[f'{p} one'] * 1000:8.0f} ms")
print(f"  {label:8s} ours against the floor {rate['floor'] / rate['ours']:.3f}x (goal <= 1.05), "
      f"vipsthumbnail {rate['ours'] / rate['vipsthumbnail']:.2f}x and gm {rate['ours'] / rate['gm']:.2f}x "
      f"slower than ours")
PY
done
rm -rf "$work/corpus" "$work/one" "$work/vips" "$work/gm"

viewruns=${KIVO_BENCH_VIEW_RUNS:-3}
echo
echo "A folder of pictures (640x480) in the thumbnail style, median of $viewruns runs"
"$maker" corpus "$work/5000" 640 480 5000
mkdir "$work/500"
ln "$work"/5000/p0[0-4]??.jpg "$work/500/"
list() { "$view" "$work/$1" 2>/dev/null; }
for n in 500 5000; do
  for run in $(seq "$viewruns"); do
    # A fresh home has an empty catalog; the run after it finds it filled.
    export KIVO_HOME=$work/home-$n-$run
    mkdir "$KIVO_HOME"
    echo "empty $(list $n)"
    echo "filled $(list $n)"
    export KIVO_HOME=$work/home-$n-$run-off
    mkdir "$KIVO_HOME"
    printf '[Thumbnail]\nCatalog=0\n' >"$KIVO_HOME/kivo.ini"
    echo "off $(list $n)"
  done
done >"$work/view.txt"
python3 - "$work/view.txt" <<'PY'
import re, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    catalog = line.split()[0]
    n = re.search(r"pictures (\d+)", line).group(1)
    figures = {k: int(v) for k, v in re.findall(r"(first screen|all made|longest stall|peak) (\d+)", line)}
    runs.setdefault((n, catalog), []).append(figures)
print(f"  {'pictures':>8s} {'catalog':8s} {'first screen':>13s} {'all made':>10s} {'longest stall':>14s} {'peak':>9s}")
for (n, catalog), figures in runs.items():
    m = {k: statistics.median(f[k] for f in figures) for k in figures[0]}
    print(f"  {n:>8s} {catalog:8s} {m['first screen']:10.0f} ms {m['all made']:7.0f} ms {m['longest stall']:11.0f} ms "
          f"{m['peak'] / 1024:6.0f} MB   (stalls of the runs: {', '.join(str(f['longest stall']) for f in figures)} ms)")
PY
echo "  goal: the longest stall under 50 ms"
