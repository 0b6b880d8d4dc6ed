#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/build.sh fuzz
shopt -s nullglob
found=0
for f in build/fuzz/*/fuzz_* build/fuzz/*/*/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue  # not the CMakeFiles/fuzz_*.dir folders
  found=1
  name=$(basename "$f")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=$(dirname "$(find . -path ./build -prune -o -type d -name "${name}_seeds" -print | head -n 1)")/${name}_seeds
  echo "--- $name for ${seconds}s"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  "$f" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 "${args[@]}" 2>&1 | tail -n 3
done
[ $found -eq 1 ] || echo "no fuzz targets"
