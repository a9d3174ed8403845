#!/usr/bin/env bash
# Builds Velmora with its tests (installing what is missing) and runs every test.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
velmora_build
cd "$VELMORA_BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${VELMORA_JOBS:-$(nproc)}" "$@"
