#!/usr/bin/env bash
# Our LZH writer against jlha (Debian's jlha-utils, a Java program) on one
# mixed corpus, side by side in one run: text, C++ headers, executables from
# /usr/bin and already-compressed files, a few tens of MB. For lh5 and lh7
# it prints the archive sizes and wall times and the ratios ours/jlha; both
# archives are checked with lhasa first; times are the best of REPS runs.
# jlha's time includes starting the Java VM (measured apart and shown).
# Run through scripts/bench (it builds with -DKIVO_BENCH=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KIVO_BUILD_DIR:-build-bench}
ours=$build/bin/bench_lzh
jlha=/usr/bin/jlha
lhasa=/usr/bin/lhasa
[ -x "$ours" ] || { echo "bench_lzh not built in $build" >&2; exit 1; }
ours=$(realpath "$ours")
[ -x "$jlha" ] || { echo "$jlha missing (jlha-utils)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Copies the files of a "size<TAB>path" list, in path order, while the
# group stays within its byte budget.
take() {
  local dest=$1 budget=$2
  mkdir -p "$dest"
  sort -t "$(printf '\t')" -k2 | awk -F '\t' -v budget="$budget" '$1 > 0 && total + $1 <= budget { total += $1; print $2 }' |
    while IFS= read -r f; do cp "$f" "$dest/$(echo "${f#/}" | tr / _)"; done
}
corpus=$work/corpus
list() { find "$@" -type f -readable -printf '%s\t%p\n' 2>/dev/null || true; }
list /usr/share/doc /work/shared -maxdepth 4 -type f \( -name '*.md' -o -name '*.txt' -o -name 'README*' \) | take "$corpus/text" 8000000
list /usr/include/c++ /usr/include/x86_64-linux-gnu/qt6/QtCore \( -name '*.h' -o -name '*.tcc' \) | take "$corpus/source" 10000000
list /usr/bin -maxdepth 1 -type f -size +200k | take "$corpus/binary" 12000000
list /usr/share/man /usr/share/doc \( -name '*.gz' -o -name '*.png' -o -name '*.jpg' \) | take "$corpus/compressed" 5000000
bytes=$(du -sb "$corpus" | cut -f1)
echo "corpus: $(find "$corpus" -type f | wc -l) files, $bytes bytes"
for g in text source binary compressed; do printf "  %-11s %10s bytes\n" "$g" "$(du -sb "$corpus/$g" | cut -f1)"; done

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# The Java VM's start-up, to read jlha's times fairly.
mkdir -p "$work/empty" && echo x > "$work/empty/x"
t0=$(now); (cd "$work" && "$jlha" cq "$work/startup.lzh" empty >/dev/null 2>&1); t1=$(now)
echo "jlha start-up on a one-byte file: $(elapsed "$t0" "$t1") s"
echo
reps=${REPS:-3}
echo "best of $reps runs each, ours and jlha alternating"
# size-r compares whole archives; data-r only the compressed data, without
# headers (ours carry time stamps and permissions that jlha's do not).
printf "%-6s %12s %12s %8s %8s   %8s %8s %8s\n" method ours jlha size-r data-r "ours s" "jlha s" time-r
for m in 5 7; do
  to=; tj=
  for _ in $(seq "$reps"); do
    rm -f "$work/ours.lzh" "$work/jlha.lzh"
    t0=$(now); (cd "$work" && "$ours" lh$m "$work/ours.lzh" corpus); t1=$(now)
    (cd "$work" && "$jlha" co$m "$work/jlha.lzh" corpus >/dev/null 2>&1); t2=$(now)
    to=$(awk -v a="$(elapsed "$t0" "$t1")" -v b="$to" 'BEGIN { print (b == "" || a < b) ? a : b }')
    tj=$(awk -v a="$(elapsed "$t1" "$t2")" -v b="$tj" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  "$lhasa" t "$work/ours.lzh" >/dev/null || { echo "lhasa rejects our lh$m archive" >&2; exit 1; }
  "$lhasa" t "$work/jlha.lzh" >/dev/null || { echo "lhasa rejects the jlha lh$m archive" >&2; exit 1; }
  so=$(stat -c %s "$work/ours.lzh"); sj=$(stat -c %s "$work/jlha.lzh")
  po=$("$lhasa" v "$work/ours.lzh" | awk '$1 == "Total" { print $4 }')
  pj=$("$lhasa" v "$work/jlha.lzh" | awk '$1 == "Total" { print $4 }')
  printf "lh%-4s %12s %12s %8s %8s   %8s %8s %8s\n" "$m" "$so" "$sj" "$(ratio "$so" "$sj")" "$(ratio "$po" "$pj")" \
    "$to" "$tj" "$(ratio "$to" "$tj")"
done
