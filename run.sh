#!/usr/bin/env bash
# Builds the program alone (installing what is missing) and starts it.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
velmora_build velmora
exec "$VELMORA_BUILD/velmora" "$@"
