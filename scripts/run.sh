#!/usr/bin/env bash
# Sets everything up and starts Sorvand in its working directory.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$SORVAND_WORKDIR"
exec "$SORVAND_BUILD/sorvand"
