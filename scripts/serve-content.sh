#!/usr/bin/env bash
# Serves the demo content server's folder (built into build/content) on
# 127.0.0.1 with our small static server (scripts/static_server.py: byte
# ranges, ETag and Last-Modified, as nginx serves static files), at the
# address a default build of Sorvand fetches its lists from. Stop it with Ctrl-C.
# Usage: scripts/serve-content.sh [PORT]   (default 8478)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
port="${1:-8478}"
folder="$SORVAND_BUILD/content"
configured="$(sed -n 's/^SORVAND_CONTENT_SERVER:STRING=//p' "$SORVAND_BUILD/CMakeCache.txt")"
echo "(this build of Sorvand fetches its lists from $configured)"
exec python3 "$SORVAND_ROOT/scripts/static_server.py" "$folder" "$port" 127.0.0.1
