#!/usr/bin/env bash
# Times a whole collection build of the given photos with bench_collection (portrait, then
# landscape) against djpeg decoding the same files one after another as whole processes, all in
# one run, and prints the ratios and the build's peak memory beside its limit (twice the largest
# decoded picture + 32 MB). Each figure is the best of RUNS runs (default 3).
# Usage: bench/compare-djpeg.sh BENCH_COLLECTION PHOTO...
set -euo pipefail
bench=${1:?usage: compare-djpeg.sh BENCH_COLLECTION PHOTO...}
shift
[ $# -gt 0 ] || { echo "usage: compare-djpeg.sh BENCH_COLLECTION PHOTO..." >&2; exit 2; }
command -v djpeg >/dev/null || { echo "compare-djpeg.sh: djpeg is missing (libjpeg-turbo-progs)" >&2; exit 2; }
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
run_djpeg() { for f in "$@"; do djpeg -outfile /dev/null "$f"; done; }

declare -A best
keep() { # name nanoseconds
  if [ -z "${best[$1]:-}" ] || [ "$2" -lt "${best[$1]}" ]; then best[$1]=$2; fi
}
for ((i = 0; i < runs; i++)); do
  t=$(now); run_djpeg "$@"; keep djpeg $(($(now) - t))
  t=$(now); "$bench" "$work/portrait.bi8" "$@" >"$work/portrait.txt"; keep portrait $(($(now) - t))
  t=$(now); "$bench" --landscape "$work/landscape.bi8" "$@" >"$work/landscape.txt"; keep landscape $(($(now) - t))
done

ms() { awk -v n="$1" 'BEGIN { printf "%.0f", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "pictures: $#, best of $runs runs"
echo "djpeg, one process a file: $(ms "${best[djpeg]}") ms"
echo "portrait build:  $(ms "${best[portrait]}") ms = $(ratio "${best[portrait]}" "${best[djpeg]}") x djpeg (target 1.15)"
echo "landscape build: $(ms "${best[landscape]}") ms = $(ratio "${best[landscape]}" "${best[djpeg]}") x djpeg (target 1.40)"
for mode in portrait landscape; do
  largest=$(sed -n 's/^largest picture: .*(\([0-9.]*\) MB in 24 bits)$/\1/p' "$work/$mode.txt")
  peak=$(sed -n 's/^peak memory: *\([0-9.]*\) MB$/\1/p' "$work/$mode.txt")
  echo "$mode peak memory: $peak MB (limit $(awk -v l="$largest" 'BEGIN { printf "%.1f", 2 * l + 32 }') MB)"
done
echo "steps of the last portrait build:"
sed 's/^/  /' "$work/portrait.txt"
