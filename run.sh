#!/usr/bin/env bash
# Builds Velmora (installing what is missing) and starts it.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
velmora_build
exec "$VELMORA_BUILD/velmora" "$@"
