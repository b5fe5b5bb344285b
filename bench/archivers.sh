#!/usr/bin/env bash
# Listing a ZIP archive of 50,000 entries: the unzip module through
# FindFirst/FindNext against bsdtar -tvf and unzip -l, whole processes side
# by side in one run (hyperfine). Prints the time ratios of the peers to ours.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KIVO_BUILD_DIR:-build-bench}
modules="$build_dir/lib/kivo/archivers"
lister="$build_dir/bin/kivo_bench_listzip"
[ -x "$lister" ] || cmake --build "$build_dir" --target kivo_bench_listzip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/many.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(50000):
        z.writestr(f"folder{i // 1000:02d}/file{i:05d}.txt", f"entry {i}\n")
PY

runs=${KIVO_BENCH_RUNS:-10}
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/result.json" \
  -n module "$lister $modules $work/many.zip" \
  -n "bsdtar -tvf" "bsdtar -tvf $work/many.zip" \
  -n "unzip -l" "unzip -l $work/many.zip" >/dev/null
python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = results["module"]["median"]
print(f"ZIP listing, 50000 entries (median of {len(results['module']['times'])} runs)")
for name, r in results.items():
    print(f"  {name:12s} {r['median'] * 1000:8.1f} ms   {r['median'] / base:5.1f} x the module")
PY
