#!/usr/bin/env bash
# Sets up the machine, builds, and runs the program's main job on its embedded defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
echo "The program's main job is not built yet."
