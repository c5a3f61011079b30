#!/usr/bin/env bash
# Sets up, builds and starts the editor; arguments are quest files to open.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bin/zakedit "$@"
