#!/usr/bin/env bash
# Serves the demo content server's folder (built into build/content) on
# 127.0.0.1 with Python's standard HTTP server, at the address a default
# build of Sorvand fetches its lists from. Stop it with Ctrl-C.
# Usage: scripts/serve-content.sh [PORT]   (default 8478)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
port="${1:-8478}"
folder="$SORVAND_BUILD/content"
configured="$(sed -n 's/^SORVAND_CONTENT_SERVER:STRING=//p' "$SORVAND_BUILD/CMakeCache.txt")"
echo "Serving $folder at http://127.0.0.1:$port/"
echo "(this build of Sorvand fetches its lists from $configured)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$folder"
