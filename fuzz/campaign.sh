#!/usr/bin/env bash
# A fuzzing campaign: every target (or the one named) side by side, one
# process per core, for SECONDS each; new coverage merged into the kept
# corpus; crash, leak, timeout and out-of-memory inputs kept beside it, where
# the test suite replays them. Findings are kept apart while the targets run
# (a target restarts from its corpus after each one, and would replay it at
# every restart) and join the corpus at the end; their stacks and the logs
# of the targets that found them stay in BUILD_DIR/fuzz-findings/. Ends with
# a line per target.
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
findings_folder=$build/fuzz-findings/$(date +%Y%m%d-%H%M%S)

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

findings_in() { find "$1" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) 2>/dev/null; }

# Each new finding joins the corpus; its report (the lines of the log up to
# where libFuzzer wrote it) and the target's whole log are kept.
keep_findings() {
  local name=$1 found=$work/$1.findings
  local inputs
  inputs=$(findings_in "$found")
  [ -n "$inputs" ] || return 0
  mkdir -p "$findings_folder"
  cp "$work/$name.log" "$findings_folder/$name.log"
  local input line
  for input in $inputs; do
    cp "$input" "fuzz/corpus/$name/"
    line=$(grep -anF "Test unit written to $input" "$work/$name.log" | tail -1 | cut -d: -f1)
    if [ -n "$line" ]; then
      sed -n "$((line > 300 ? line - 300 : 1)),${line}p" "$work/$name.log" >"$findings_folder/$name.$(basename "$input").txt"
    fi
  done
}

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
  local corpus=fuzz/corpus/$name fresh=$work/$name found=$work/$name.findings
  mkdir -p "$corpus" "$fresh" "$found"
  local options=(-max_total_time="$seconds" -malloc_limit_mb=$malloc_limit_mb -rss_limit_mb=$rss_limit_mb
    -timeout=30 -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$found/")
  local dictionary
  dictionary=$(dictionary_of "$name")
  [ -n "$dictionary" ] && options+=(-dict="$dictionary")
  : >"$work/$name.log"
  # A finding stops a run: go on from where it stopped until the time is spent.
  local started=$SECONDS runs=0
  while [ $((SECONDS - started)) -lt "$seconds" ]; do
    "$build/fuzz/$name" "${options[@]}" "$fresh" "$corpus" >>"$work/$name.log" 2>&1
    runs=$((runs + 1))
    [ $runs -ge 20 ] && break
    options[0]=-max_total_time=$((seconds - (SECONDS - started)))
  done
  minimise "$name" "$fresh"
  local new_findings
  new_findings=$(findings_in "$found" | wc -l)
  keep_findings "$name"
  local executed edges
  executed=$(grep -h 'stat::number_of_executed_units' "$work/$name.log" | awk '{sum += $2} END {print sum + 0}')
  edges=$(grep -ho 'cov: [0-9]*' "$work/$name.log" | tail -1 | awk '{print $2 + 0}')
  printf '%-26s %12s inputs %8s edges %4s new findings %6s kept\n' "$name" "$executed" "${edges:-0}" \
    "$new_findings" "$(find "$corpus" -maxdepth 1 -type f | wc -l)" >"$work/$name.summary"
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
  grep -ahE '^(==[0-9]+==ERROR|SUMMARY):' "$work/$name.log" | sort -u | sed "s/^/  $name: /"
  # libFuzzer stops checking for leaks after each input once a thousand
  # inputs ended with more allocations than frees without a leak.
  if grep -aq 'libFuzzer disabled leak detection' "$work/$name.log"; then
    echo "  $name: libFuzzer turned leak checking per input off: the target keeps memory between inputs"
    status=1
  fi
done
[ -d "$findings_folder" ] && echo "the findings' reports and their targets' logs are in $findings_folder" >&2
total=0
for name in "${targets[@]}"; do
  total=$((total + $(awk '{print $6}' "$work/$name.summary")))
done
[ $total -gt 0 ] && status=1
exit $status
