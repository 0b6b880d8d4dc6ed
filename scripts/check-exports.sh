#!/usr/bin/env bash
# Fails when a module exports anything beyond the named symbols.
set -eu
lib=$1; shift
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sed 's/@.*//' | sort -u)
expected=$(printf '%s\n' "$@" | sort -u)
extra=$(comm -23 <(echo "$actual") <(echo "$expected"))
missing=$(comm -13 <(echo "$actual") <(echo "$expected"))
if [ -n "$extra" ] || [ -n "$missing" ]; then
  echo "export list of $lib differs"; echo "extra: $extra"; echo "missing: $missing"; exit 1
fi
