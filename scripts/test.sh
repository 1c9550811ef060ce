#!/usr/bin/env bash
# Sets everything up and runs every test, without a display.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$SORVAND_BUILD"
ctest --output-on-failure -j"${SORVAND_JOBS:-$(nproc)}" "$@"
