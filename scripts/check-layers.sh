#!/usr/bin/env bash
# Fails when store/ includes a project header from outside store/, or
# updater/ one from outside store/ and updater/, or either names a Qt module
# beyond Qt Core. The libraries' links keep such code from building too;
# this names the include itself.
# Usage: scripts/check-layers.sh [ROOT]   (ROOT defaults to the source tree)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
status=0
check() {
    local folder=$1 allowed=$2 file line
    for file in "$folder"/*.cpp "$folder"/*.h; do
        [[ -e $file ]] || continue
        while IFS= read -r line; do
            echo "$file: $line: not a header $folder/ may include"
            status=1
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" \
            | grep -E '"[^"]*/[^"]*"|<Qt(Gui|Widgets|Network|Concurrent|Test)|<ui_' \
            | grep -vE "\"($allowed)/[^\"]*\"" || true)
    done
}
check store 'store'
check updater 'store|updater'
((status == 0)) && echo "layers: store/ and updater/ include only what lies below them"
exit $status
