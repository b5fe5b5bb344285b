#!/usr/bin/env bash
# The text and dump viewers against their peers, side by side in one run.
# Text: open to the first screen painted for a 50 MiB UTF-8 log and a 10 MiB
# Shift-JIS file; the peer is QPlainTextEdit::setPlainText on the same text
# decoded the same way (no desktop text editor of Debian's is installed here
# to be timed headless). Dump: open to painted and peak memory above the
# empty viewer for 1 MiB, 100 MiB and 4 GiB (sparse) files; the floor is
# `xxd | head`, which prints the first screen and stops. Run through
# scripts/bench (it builds with -DKIVO_BENCH=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KIVO_BUILD_DIR:-build-bench}
tool=$build/bin/bench_textview
[ -x "$tool" ] || { echo "bench_textview not built in $build" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KIVO_HOME=$work
reps=${REPS:-5}

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
with open(f"{work}/log50.txt", "w") as f:
    size = i = 0
    while size < 50 << 20:
        line = f"2026-12-20T12:{i // 60 % 60:02d}:{i % 60:02d}.{i % 1000:03d} host{i % 17} GET /api/v1/items/{i} 200\n"
        f.write(line); size += len(line); i += 1
with open(f"{work}/sjis10.txt", "wb") as f:
    size = i = 0
    while size < 10 << 20:
        b = f"日本語のテキストファイルです。漢字とひらがなとカタカナ {i}\r\n".encode("cp932")
        f.write(b); size += len(b); i += 1
with open(f"{work}/dump1.bin", "wb") as f:
    f.write(bytes(range(256)) * 4096)
PY
truncate -s 100M "$work/dump100.bin"
truncate -s 4G "$work/dump4g.bin"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Text: open to first screen painted (ms, median of $reps)   ours     peer   ours/peer"
o=$("$tool" text "$work/log50.txt" ours "$reps" 2>/dev/null)
q=$("$tool" text "$work/log50.txt" qt "$reps" 2>/dev/null)
printf "  %-24s %8s %8s   %6s\n" "50 MiB UTF-8 log" "$o" "$q" "$(ratio "$o" "$q")"
o=$("$tool" text "$work/sjis10.txt" ours "$reps" 2>/dev/null)
q=$(BENCH_ENCODING=CP932 "$tool" text "$work/sjis10.txt" qt "$reps" 2>/dev/null)
printf "  %-24s %8s %8s   %6s\n" "10 MiB Shift-JIS" "$o" "$q" "$(ratio "$o" "$q")"
echo "  (ours then takes the rest of the text in slices while the window answers;"
echo "   until the whole text is in: log $("$tool" textall "$work/log50.txt" 1 2>/dev/null) ms," \
     "Shift-JIS $("$tool" textall "$work/sjis10.txt" 1 2>/dev/null) ms)"

echo
echo "Dump: open to painted (ms)          ours   xxd|head   ours/xxd"
for f in dump1.bin dump100.bin dump4g.bin; do
  o=$("$tool" dump "$work/$f" "$reps" 2>/dev/null)
  x=$(python3 - "$work/$f" "$reps" <<'PY'
import subprocess, sys, time
times = []
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    subprocess.run(f"xxd '{sys.argv[1]}' | head -60 > /dev/null", shell=True)
    times.append((time.perf_counter() - t) * 1000)
print(f"{sorted(times)[len(times) // 2]:.2f}")
PY
)
  printf "  %-28s %8s %9s   %6s\n" "$f" "$o" "$x" "$(ratio "$o" "$x")"
done

if [ -x /usr/bin/time ]; then
  echo
  echo "Dump: peak memory above the empty viewer (KiB)"
  idle=$(/usr/bin/time -f %M "$tool" idle 1 2>&1 >/dev/null | tail -1)
  echo "  empty viewer: $idle"
  for f in dump1.bin dump100.bin dump4g.bin; do
    kb=$(/usr/bin/time -f %M "$tool" dump "$work/$f" 1 2>&1 >/dev/null | tail -1)
    printf "  %-14s %8s\n" "$f" "$((kb - idle))"
  done
fi
