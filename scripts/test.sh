#!/usr/bin/env bash
# Sets everything up and runs every test, without a display.
set -euo pipefail
# The tests build our code with warnings as errors.
export SORVAND_CMAKE_ARGS="-DSORVAND_WERROR=ON -DSORVAND_TESTS=ON ${SORVAND_CMAKE_ARGS:-}"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$SORVAND_BUILD"
ctest --output-on-failure -j"${SORVAND_JOBS:-$(nproc)}" "$@"
