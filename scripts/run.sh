#!/usr/bin/env bash
# Sets up the machine, builds, and runs the softphone console on its demo
# script: the softphone documents the controller renders are printed.
# The run keeps its registry, logs and current directory in build/default/run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
root=$(pwd)
run=build/default/run
mkdir -p "$run"
export CTI_REGISTRY_DB="$root/$run/registry.db"
build/default/tools/cti-regsvr --platform >/dev/null
cd "$run"
"$root/build/default/tools/softphone-console/softphone-console" "${1:-$root/tools/softphone-console/demo.messages}"
