#!/usr/bin/env bash
# Sets up the machine, builds every configuration and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in default asan tsan; do
  echo "=== build $preset"
  scripts/build.sh "$preset"
done
for preset in default asan tsan; do
  echo "=== test $preset"
  ctest --preset "$preset"
done
echo "=== fuzz"
scripts/fuzz.sh 20
echo "All tests passed."
