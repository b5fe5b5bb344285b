#!/usr/bin/env bash
# Focusing an archive until its listing is painted, for a ZIP of 50,000
# entries, an LZH of 10,000 entries and a tar.gz of KIVO_BENCH_TGZ_MB
# megabytes (default 1024), side by side in one run:
# - "focus to painted": measured inside our process, from the call that
#   opens the archive to the end of the first paint of its rows (Qt's start
#   and the list's creation are not counted; median of the runs), once
#   after a one-entry ZIP was shown first (fonts, icons, the MIME database
#   and the ZIP module loaded, as in a program that has shown a folder and
#   an archive) and once as the first archive of the process;
# - our whole process (hyperfine, Qt start included);
# - bsdtar -tvf of the same file, a whole process (hyperfine);
# - for the tar.gz also libarchive's bare header walk (a whole process, its
#   start is negligible against inflating the file), the floor there.
# Then how long the event loop stalled while each listed, and sorting the
# 50,000 ZIP rows by each column.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KIVO_BUILD_DIR:-build-bench}
view="$build_dir/bin/kivo_bench_archivelist"
walk="$build_dir/bin/kivo_bench_libarchivewalk"
cmake --build "$build_dir" --target kivo_bench_archivelist kivo_bench_libarchivewalk kivo-arcrun Unzip32 Tar32 Unlha32 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen KIVO_HOME="$work/home"
mkdir -p "$KIVO_HOME"

python3 - "$work" "${KIVO_BENCH_TGZ_MB:-1024}" <<'PY'
import os, random, sys, tarfile, zipfile
work, megabytes = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(os.path.join(work, "warm.zip"), "w") as z:
    z.writestr("warm.txt", "warm\n")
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
  peers=(-n "bsdtar -tvf" "bsdtar -tvf $work/$archive")
  [ "$archive" = big.tar.gz ] && peers+=(-n "libarchive walk" "$walk $work/$archive")
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/$archive.json" \
    -n "entry list" "$view $work/$archive" "${peers[@]}" >/dev/null
  for _ in $(seq "$runs"); do
    "$view" "$work/$archive" --report --after "$work/warm.zip" | sed -n 's/.*focus to painted \([0-9.]*\) ms.*/\1/p'
  done >"$work/$archive.warm"
  for _ in $(seq "$runs"); do
    "$view" "$work/$archive" --report | sed -n 's/.*focus to painted \([0-9.]*\) ms.*/\1/p'
  done >"$work/$archive.first"
done
python3 - "$work" <<'PY'
import json, os, statistics, sys
work = sys.argv[1]
def median(name):
    return statistics.median(float(line) for line in open(os.path.join(work, name)) if line.strip())
print("Focus to painted listing (medians). \"focus\" is measured in our process from opening")
print("the archive to the first paint of its rows, Qt start excluded, after a small ZIP was")
print("shown; \"first\" the same as the first archive of the process; \"ours\" is our whole")
print("process; the peers (bsdtar -tvf, libarchive's walk) are whole processes.")
for archive in ("many.zip", "many.lzh", "big.tar.gz"):
    results = {r["command"]: r["median"] * 1000 for r in json.load(open(os.path.join(work, archive + ".json")))["results"]}
    focus, first = median(archive + ".warm"), median(archive + ".first")
    ours, bsdtar = results["entry list"], results["bsdtar -tvf"]
    print(f"  {archive}: focus {focus:.1f} ms, first {first:.1f} ms, ours {ours:.1f} ms, bsdtar -tvf {bsdtar:.1f} ms")
    line = (f"    against bsdtar -tvf: focus {focus / bsdtar:.3f}, first {first / bsdtar:.3f}, ours {ours / bsdtar:.2f}")
    if "libarchive walk" in results:
        walk = results["libarchive walk"]
        line += f"; libarchive walk {walk:.1f} ms, focus/walk {focus / walk:.3f}, first/walk {first / walk:.3f}"
    print(line)
PY
echo "Event loop while listing:"
for archive in many.zip many.lzh big.tar.gz; do
  echo "  $archive: $("$view" "$work/$archive" --report --after "$work/warm.zip")"
done
echo "Sorting the ZIP's rows by each column:"
"$view" "$work/many.zip" --sort | grep sort | sed 's/^/  /'
