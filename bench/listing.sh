#!/usr/bin/env bash
# Opening a folder of 100,000 files in details view: our file list (until
# every row is in and painted) against the floor, a bare readdir + fstatat
# loop, and against ls -l and find -printf, whole processes side by side in
# one run (hyperfine for time, /usr/bin/time for peak memory). Prints the
# ratios to the floor, then how soon the first screen of rows was painted
# (from the call that opens the folder, median of the same number of runs)
# against the floor's time, then how responsive the list stayed while it
# loaded.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KIVO_BUILD_DIR:-build-bench}
floor="$build_dir/bin/kivo_bench_listfloor"
view="$build_dir/bin/kivo_bench_listview"
[ -x "$floor" ] && [ -x "$view" ] || cmake --build "$build_dir" --target kivo_bench_listfloor kivo_bench_listview
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

count=${KIVO_BENCH_FILES:-100000}
python3 - "$work/many" "$count" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.mkdir(folder)
exts = ["txt", "jpg", "png", "pdf", "mp3", "zip", "c", "html"]
for i in range(count):
    with open(os.path.join(folder, f"File {i:06d}.{exts[i % len(exts)]}"), "wb") as f:
        f.write(b"x" * (i % 4096))
for i in range(count // 100):
    os.mkdir(os.path.join(folder, f"Folder {i:04d}"))
PY

runs=${KIVO_BENCH_RUNS:-10}
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/result.json" \
  -n floor "$floor $work/many" \
  -n "file list" "$view $work/many" \
  -n "ls -l" "ls -l $work/many" \
  -n "find -printf" "find $work/many -maxdepth 1 -printf '%f %s %TY-%Tm-%Td %TH:%TM\n'" >/dev/null

peak() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; }
{
  echo "floor $(peak "$floor" "$work/many")"
  echo "file list $(peak "$view" "$work/many")"
  echo "ls -l $(peak ls -l "$work/many")"
  echo "find -printf $(peak find "$work/many" -maxdepth 1 -printf '%f %s %TY-%Tm-%Td %TH:%TM\n')"
} >"$work/memory.txt"

python3 - "$work/result.json" "$work/memory.txt" "$count" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
memory = {}
for line in open(sys.argv[2]):
    name, kb = line.rsplit(" ", 1)
    memory[name] = int(kb)
base_t = results["floor"]["median"]
base_m = memory["floor"]
print(f"Folder of {sys.argv[3]} files (+ {int(sys.argv[3]) // 100} folders), details view, "
      f"median of {len(results['floor']['times'])} runs")
print(f"  {'':14s} {'time':>10s} {'x floor':>8s} {'peak RSS':>10s} {'x floor':>8s}")
for name, r in results.items():
    kb = memory[name]
    print(f"  {name:14s} {r['median'] * 1000:8.1f} ms {r['median'] / base_t:7.1f}x "
          f"{kb / 1024:7.1f} MB {kb / base_m:7.1f}x")
PY
mkdir "$work/empty"
echo "The file list on an empty folder (the cost of starting Qt): $(peak "$view" "$work/empty") KB peak RSS"
for _ in $(seq "$runs"); do "$view" "$work/many" --report 2>/dev/null; done >"$work/reports.txt"
python3 - "$work/result.json" "$work/reports.txt" <<'PY'
import json, re, statistics, sys
floor = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}["floor"]["median"] * 1000
first = [int(m.group(1)) for m in re.finditer(r"\((\d+) ms after opening", open(sys.argv[2]).read())]
median = statistics.median(first)
print(f"First screen painted {median:.0f} ms after opening the folder (median of {len(first)} runs): "
      f"{median / floor:.2f}x the floor's {floor:.0f} ms (goal: within 0.35x)")
PY
echo "Responsiveness of the file list while it loads (last run):"
tail -1 "$work/reports.txt" | sed 's/^/  /'
