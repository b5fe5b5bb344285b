#!/usr/bin/env bash
# Listing a ZIP archive of 50,000 entries, whole processes side by side in
# one run (hyperfine): the unzip module through FindFirst/FindNext against
# the floor, a bare reader of the central directory that prints the same
# lines, and against bsdtar -tvf and unzip -l. Then the module and the floor
# again reading every field but printing nothing (-q), which leaves the
# listing's own cost. Prints each time as a ratio to the floor.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KIVO_BUILD_DIR:-build-bench}
modules="$build_dir/lib/kivo/archivers"
lister="$build_dir/bin/kivo_bench_listzip"
floor="$build_dir/bin/kivo_bench_zipdirectory"
cmake --build "$build_dir" --target kivo_bench_listzip kivo_bench_zipdirectory >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/many.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(50000):
        z.writestr(f"folder{i // 1000:02d}/file{i:05d}.txt", f"entry {i}\n")
PY

runs=${KIVO_BENCH_RUNS:-20}
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/printed.json" \
  -n floor "$floor $work/many.zip" \
  -n module "$lister $modules $work/many.zip" \
  -n "bsdtar -tvf" "bsdtar -tvf $work/many.zip" \
  -n "unzip -l" "unzip -l $work/many.zip" >/dev/null
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/quiet.json" \
  -n "floor -q" "$floor -q $work/many.zip" \
  -n "module -q" "$lister -q $modules $work/many.zip" >/dev/null
python3 - "$work/printed.json" "$work/quiet.json" <<'PY'
import json, sys
print("ZIP listing, 50000 entries (medians, whole processes)")
for path in sys.argv[1:]:
    results = json.load(open(path))["results"]
    base = results[0]["median"]
    for r in results:
        print(f"  {r['command']:12s} {r['median'] * 1000:8.1f} ms   {r['median'] / base:5.1f} x the floor")
PY
