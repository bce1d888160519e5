#!/usr/bin/env bash
# Times whole collection builds of the given photos against djpeg decoding the same files one after
# another as whole processes, all in one run, and prints the ratios beside their targets:
#   - portrait builds at 1, 2, 4 threads and every core against the djpeg loop;
#   - the landscape build against the portrait build (time and peak memory), at 1 thread and at
#     every core;
#   - the build pressed in the window (bench_window_build) against bench_collection;
#   - each build's peak memory beside its limit (1 thread: twice the largest decoded picture + 32 MB;
#     threads: the decode budget of 512 MB + twice the largest + 32 MB).
# Each figure is the best of RUNS runs (default 3).
# Usage: bench/compare-djpeg.sh BIN_FOLDER PHOTO...   (BIN_FOLDER holds bench_collection and
# bench_window_build, e.g. build/normal/bin)
set -euo pipefail
bin=${1:?usage: compare-djpeg.sh BIN_FOLDER PHOTO...}
shift
[ $# -gt 0 ] || { echo "usage: compare-djpeg.sh BIN_FOLDER PHOTO..." >&2; exit 2; }
command -v djpeg >/dev/null || { echo "compare-djpeg.sh: djpeg is missing (libjpeg-turbo-progs)" >&2; exit 2; }
runs=${RUNS:-3}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
run_djpeg() { for f in "$@"; do djpeg -outfile /dev/null "$f"; done; }

total() { sed -n 's/^total: *\([0-9.]*\) ms$/\1/p' "$work/$1.txt" | awk '{ printf "%.0f", $1 * 1e6 }'; }
declare -A best
keep() { # name nanoseconds
  if [ -z "${best[$1]:-}" ] || [ "$2" -lt "${best[$1]}" ]; then best[$1]=$2; fi
}
threads=(1 2 4 "$cores")
for ((i = 0; i < runs; i++)); do
  t=$(now); run_djpeg "$@"; keep djpeg $(($(now) - t))
  for n in "${threads[@]}"; do
    t=$(now); "$bin/bench_collection" --threads "$n" "$work/portrait.bi8" "$@" >"$work/portrait-$n.txt"
    keep "portrait-$n" $(($(now) - t))
  done
  for n in 1 "$cores"; do
    t=$(now); "$bin/bench_collection" --threads "$n" --landscape "$work/landscape.bi8" "$@" >"$work/landscape-$n.txt"
    keep "landscape-$n" $(($(now) - t))
  done
  # The window's and the pipeline's own totals, from the press (or the call) to the closing message.
  "$bin/bench_window_build" --threads "$cores" "$@" >"$work/window.txt" 2>/dev/null
  keep window "$(total window)"
  keep pipeline "$(total "portrait-$cores")"
done

ms() { awk -v n="$1" 'BEGIN { printf "%.0f", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
field() { sed -n "s/^$2: *\([0-9.]*\) MB.*$/\1/p" "$work/$1.txt"; }
largest() { sed -n 's/^largest picture: .*(\([0-9.]*\) MB in 24 bits)$/\1/p' "$work/$1.txt"; }
echo "pictures: $#, best of $runs runs, $cores cores"
echo "djpeg, one process a file: $(ms "${best[djpeg]}") ms"
for n in "${threads[@]}"; do
  target=""; [ "$n" = 1 ] && target=" (target 1.00)"; [ "$n" = 4 ] && target=" (target 0.35)"
  echo "portrait build, $n threads: $(ms "${best[portrait-$n]}") ms = $(ratio "${best[portrait-$n]}" "${best[djpeg]}") x djpeg$target"
done
for n in 1 "$cores"; do
  echo "landscape build, $n threads: $(ms "${best[landscape-$n]}") ms = $(ratio "${best[landscape-$n]}" "${best[portrait-$n]}") x portrait (target 1.05)," \
    "peak $(field "landscape-$n" "peak memory") MB beside portrait's $(field "portrait-$n" "peak memory") MB (target + 8 MB)"
done
echo "window build, $cores threads: $(ms "${best[window]}") ms = $(ratio "${best[window]}" "${best[portrait-$cores]}") x bench_collection's $(ms "${best[pipeline]}") ms (target 1.10)"
for n in "${threads[@]}"; do
  l=$(largest "portrait-$n"); budget=512; [ "$n" = 1 ] && budget=0
  echo "peak memory, $n threads: $(field "portrait-$n" "peak memory") MB (limit $(awk -v l="$l" -v b="$budget" 'BEGIN { printf "%.1f", b + 2 * l + 32 }') MB)"
done
