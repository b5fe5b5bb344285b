#!/usr/bin/env bash
# Focusing an archive until its listing is painted: our entry list (whole
# process, Qt start included) against bsdtar -tvf of the same file, side by
# side in one run (hyperfine), for a ZIP of 50,000 entries, an LZH of
# 10,000 entries and a tar.gz of KIVO_BENCH_TGZ_MB megabytes (default 1024).
# Then how long the event loop stalled while each listed, and sorting the
# 50,000 ZIP rows by each column.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KIVO_BUILD_DIR:-build-bench}
view="$build_dir/bin/kivo_bench_archivelist"
cmake --build "$build_dir" --target kivo_bench_archivelist kivo-arcrun Unzip32 Tar32 Unlha32 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen KIVO_HOME="$work/home"
mkdir -p "$KIVO_HOME"

python3 - "$work" "${KIVO_BENCH_TGZ_MB:-1024}" <<'PY'
import os, random, sys, tarfile, zipfile
work, megabytes = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(os.path.join(work, "many.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(50000):
        z.writestr(f"folder{i // 1000:02d}/file{i:05d}.txt", f"entry {i}\n")
os.makedirs(os.path.join(work, "lzhsrc"))
for i in range(10000):
    with open(os.path.join(work, "lzhsrc", f"f{i:05d}.txt"), "w") as f:
        f.write(f"entry {i}\n")
# Compressible but not trivial data, so inflate does real work.
rng = random.Random(1)
words = [bytes(rng.choice(b"abcdefghij") for _ in range(rng.randint(3, 9))) for _ in range(4096)]
block = b" ".join(rng.choice(words) for _ in range(200000))
with tarfile.open(os.path.join(work, "big.tar.gz"), "w:gz", compresslevel=6) as t:
    left, n = megabytes * 1024 * 1024, 0
    while left > 0:
        size = min(left, 8 * 1024 * 1024)
        path = os.path.join(work, "chunk")
        with open(path, "wb") as f:
            f.write((block * (size // len(block) + 1))[:size])
        t.add(path, arcname=f"data/chunk{n:04d}.txt")
        left, n = left - size, n + 1
    os.remove(os.path.join(work, "chunk"))
PY
(cd "$work/lzhsrc" && lha aq "$work/many.lzh" . >/dev/null)

runs=${KIVO_BENCH_RUNS:-10}
for archive in many.zip many.lzh big.tar.gz; do
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/$archive.json" \
    -n "entry list" "$view $work/$archive" \
    -n "bsdtar -tvf" "bsdtar -tvf $work/$archive" >/dev/null
done
python3 - "$work" <<'PY'
import json, os, sys
print("Focus to painted listing (medians, whole processes), against bsdtar -tvf")
for archive in ("many.zip", "many.lzh", "big.tar.gz"):
    results = {r["command"]: r["median"] for r in json.load(open(os.path.join(sys.argv[1], archive + ".json")))["results"]}
    ours, peer = results["entry list"], results["bsdtar -tvf"]
    print(f"  {archive:11s} entry list {ours * 1000:8.1f} ms   bsdtar {peer * 1000:8.1f} ms   ratio {ours / peer:5.2f}")
PY
echo "Event loop while listing:"
for archive in many.zip many.lzh big.tar.gz; do
  echo "  $archive: $("$view" "$work/$archive" --report)"
done
echo "Sorting the ZIP's rows by each column:"
"$view" "$work/many.zip" --sort | grep sort | sed 's/^/  /'
