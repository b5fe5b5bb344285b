#!/usr/bin/env bash
# The find-files search against the command-line tools, whole processes side
# by side in one run: by name in a tree of 200,000 files against
# find -iname (to the first result and to the last), and by contained text
# in 5,000 files of 20 KB against grep -rl. Prints the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KIVO_BUILD_DIR:-build-bench}
search="$build_dir/bin/kivo_bench_search"
[ -x "$search" ] || cmake --build "$build_dir" --target kivo_bench_search
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=${KIVO_BENCH_FILES:-200000}
python3 - "$work" "$files" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
random.seed(1)
exts = ["txt", "jpg", "png", "pdf", "mp3", "zip", "c", "html"]
tree = os.path.join(root, "tree")
for i in range(count):
    folder = os.path.join(tree, f"d{i // 2000:03d}", f"e{(i // 100) % 20:02d}")
    os.makedirs(folder, exist_ok=True)
    name = f"Photo {i:06d}.JPG" if i % 997 == 0 else f"file {i:06d}.{exts[i % len(exts)]}"
    open(os.path.join(folder, name), "wb").close()
texts = os.path.join(root, "texts")
os.makedirs(texts)
line = "これは検索の速さを測るための文章です。 The quick brown fox jumps over the lazy dog.\n"
body = (line * (20480 // len(line.encode())))
for i in range(5000):
    folder = os.path.join(texts, f"t{i // 500:02d}")
    os.makedirs(folder, exist_ok=True)
    extra = "会議の議事録\n" if i % 50 == 0 else ""
    with open(os.path.join(folder, f"doc{i:05d}.txt"), "w", encoding="utf-8") as f:
        f.write(body[:len(body) // 2] + extra + body[len(body) // 2:])
PY
# Warm the page cache once, so both sides read from memory.
find "$work" -type f -exec cat {} + >/dev/null

runs=${KIVO_BENCH_RUNS:-10}
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/result.json" \
  -n "search by name" "$search $work/tree name *.jpg" \
  -n "find -iname" "find $work/tree -iname *.jpg" \
  -n "search by text" "$search $work/texts text 議事録" \
  -n "grep -rl" "grep -rl 議事録 $work/texts" >/dev/null

python3 - "$work" "$search" "$runs" <<'PY'
import json, statistics, subprocess, sys, time
work, search, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
results = {r["command"]: r["median"] for r in json.load(open(work + "/result.json"))["results"]}

def first_result(command):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.PIPE)
        process.stdout.readline()
        times.append(time.perf_counter() - start)
        process.communicate()
    return statistics.median(times)

first = {
    "search by name": first_result([search, work + "/tree", "name", "*.jpg"]),
    "find -iname": first_result(["find", work + "/tree", "-iname", "*.jpg"]),
}
print(f"Tree of 200,000 files, by name; 5,000 files of 20 KB, by text; median of {runs} runs")
print(f"  first result: search {first['search by name'] * 1000:.1f} ms, find {first['find -iname'] * 1000:.1f} ms, "
      f"ratio {first['search by name'] / first['find -iname']:.2f}")
print(f"  last result:  search {results['search by name'] * 1000:.1f} ms, find {results['find -iname'] * 1000:.1f} ms, "
      f"ratio {results['search by name'] / results['find -iname']:.2f}")
print(f"  text:         search {results['search by text'] * 1000:.1f} ms, grep -rl {results['grep -rl'] * 1000:.1f} ms, "
      f"ratio {results['search by text'] / results['grep -rl']:.2f}")
PY
