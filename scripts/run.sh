#!/usr/bin/env bash
# Builds the editor and starts it, passing any arguments on (a file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/bin/quorvel "$@"
