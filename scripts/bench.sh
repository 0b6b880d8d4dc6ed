#!/usr/bin/env bash
# Builds the optimised configuration and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
while read -r b; do
  [ -n "$b" ] || continue
  echo "=== $(basename "$b")"
  "$b" "$@"
done < build/default/benchmarks.txt
