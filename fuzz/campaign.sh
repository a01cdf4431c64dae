#!/usr/bin/env bash
# A fuzzing campaign: every target (or the one named) side by side, one
# process per core, for SECONDS each; new coverage merged into the kept
# corpus; crash, leak, timeout and out-of-memory inputs kept beside it, where
# the test suite replays them. Ends with a line per target.
#   fuzz/campaign.sh BUILD_DIR TARGET|all SECONDS
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
target=$2
seconds=$3
jobs=${FUZZ_JOBS:-$(nproc)}

# No input of a few kilobytes justifies a gigabyte: larger allocations are findings.
malloc_limit_mb=1024
rss_limit_mb=2560
# Third-party caches built on first use, not leaks of ours.
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=()
for binary in "$build"/fuzz/*Fuzz; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  name=$(basename "$binary")
  [ "$target" != all ] && [ "$name" != "$target" ] && continue
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target${target:+ named $target} in $build/fuzz" >&2
  exit 1
fi

# The words of the target's format, where a dictionary helps it past checks.
dictionary_of() {
  case $1 in
    OXFileLoadFuzz | OXFileHeaderFuzz) echo fuzz/dict/file.dict ;;
    *LoadFuzz | OXStateChunk*Fuzz) echo fuzz/dict/chunk.dict ;;
    AviFileFuzz) echo fuzz/dict/avi.dict ;;
    BmpReaderFuzz) echo fuzz/dict/bmp.dict ;;
  esac
}

findings() { find "fuzz/corpus/$1" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l; }

# The kept corpus becomes the smallest set of its inputs and the new ones that
# covers all they cover. Findings and named seeds stay as they are; inputs
# libFuzzer named by their hash are replaced.
minimise() {
  local name=$1 fresh=$2
  local corpus=fuzz/corpus/$name smallest=$work/$name.smallest
  mkdir -p "$smallest"
  # What the merge trips over is in the corpus already, or was just kept.
  "$build/fuzz/$name" -merge=1 -malloc_limit_mb=$malloc_limit_mb -rss_limit_mb=$rss_limit_mb -timeout=30 \
    -artifact_prefix="$work/$name.merge-" "$smallest" "$corpus" ${fresh:+"$fresh"} >>"$work/$name.merge.log" 2>&1 || return 0
  local hashed='.*/[0-9a-f]{40}'
  # The smallest set names its inputs by their SHA-1: one already kept under a
  # name of its own is not copied again.
  local named
  named=$(find "$corpus" -maxdepth 1 -type f -regextype posix-extended ! -regex "$hashed" -exec sha1sum {} + | cut -c1-40)
  find "$corpus" -maxdepth 1 -type f -regextype posix-extended -regex "$hashed" -delete
  for input in "$smallest"/*; do
    [ -f "$input" ] || continue
    grep -qx "$(basename "$input")" <<<"$named" && continue
    cp "$input" "$corpus/"
  done
}

run_one() {
  local name=$1
  local corpus=fuzz/corpus/$name fresh=$work/$name
  mkdir -p "$corpus" "$fresh"
  local options=(-max_total_time="$seconds" -malloc_limit_mb=$malloc_limit_mb -rss_limit_mb=$rss_limit_mb
    -timeout=30 -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$corpus/")
  local dictionary
  dictionary=$(dictionary_of "$name")
  [ -n "$dictionary" ] && options+=(-dict="$dictionary")
  : >"$work/$name.log"
  local before
  before=$(findings "$name")
  # A finding stops a run: go on from where it stopped until the time is spent.
  local started=$SECONDS runs=0
  while [ $((SECONDS - started)) -lt "$seconds" ]; do
    "$build/fuzz/$name" "${options[@]}" "$fresh" "$corpus" >>"$work/$name.log" 2>&1
    runs=$((runs + 1))
    [ $runs -ge 20 ] && break
    options[0]=-max_total_time=$((seconds - (SECONDS - started)))
  done
  minimise "$name" "$fresh"
  local executed edges
  executed=$(grep -h 'stat::number_of_executed_units' "$work/$name.log" | awk '{sum += $2} END {print sum + 0}')
  edges=$(grep -ho 'cov: [0-9]*' "$work/$name.log" | tail -1 | awk '{print $2 + 0}')
  printf '%-26s %12s inputs %8s edges %4s new findings %6s kept\n' "$name" "$executed" "${edges:-0}" \
    $(($(findings "$name") - before)) "$(find "$corpus" -maxdepth 1 -type f | wc -l)" >"$work/$name.summary"
}

echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at a time" >&2
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${targets[@]}"; do
  cat "$work/$name.summary"
  grep -hE '^(==[0-9]+==ERROR|SUMMARY):' "$work/$name.log" | sort -u | sed "s/^/  $name: /"
done
total=0
for name in "${targets[@]}"; do
  total=$((total + $(awk '{print $6}' "$work/$name.summary")))
done
[ $total -gt 0 ] && status=1
exit $status
