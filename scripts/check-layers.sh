#!/usr/bin/env bash
# Fails when a folder includes a project header it may not:
# - store/ only its own, updater/ only store/ and its own, and neither a Qt
#   module beyond Qt Core (the libraries' links keep such code from
#   building too; this names the include itself);
# - the pages and the tree (search/, gallery/, online/, contrib/, tree/)
#   only store/, resources/ and their own folder, and no form but their
#   own: never another page, the window (app/) or its ui_MainWindow.h.
# Usage: scripts/check-layers.sh [ROOT]   (ROOT defaults to the source tree)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
status=0
refuse() {
    echo "$1: $2: not a header $3/ may include"
    status=1
}
# check FOLDER ALLOWED: project headers outside ALLOWED (folders joined by
# "|"), Qt modules beyond Core and generated forms are refused.
check() {
    local folder=$1 allowed=$2 file line
    for file in "$folder"/*.cpp "$folder"/*.h; do
        [[ -e $file ]] || continue
        while IFS= read -r line; do
            refuse "$file" "$line" "$folder"
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" \
            | grep -E '"[^"]*/[^"]*"|<Qt(Gui|Widgets|Network|Concurrent|Test)|<ui_' \
            | grep -vE "\"($allowed)/[^\"]*\"" || true)
    done
}
# check_page FOLDER: project headers of store/, resources/ and FOLDER, Qt
# of any module, and the forms whose .ui lies in FOLDER.
check_page() {
    local folder=$1 file line form
    for file in "$folder"/*.cpp "$folder"/*.h; do
        [[ -e $file ]] || continue
        while IFS= read -r line; do
            if [[ $line =~ [\"\<]ui_([^\"\>/]*)\.h[\"\>] ]]; then
                form=${BASH_REMATCH[1]}
                [[ -e $folder/$form.ui ]] && continue
            fi
            refuse "$file" "$line" "$folder"
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" \
            | grep -E '"[^"]*/[^"]*"|["<]ui_' \
            | grep -vE "\"(store|resources|$folder)/[^\"]*\"" || true)
    done
}
check store 'store'
check updater 'store|updater'
for page in search gallery online contrib tree; do
    check_page "$page"
done
((status == 0)) && echo "layers: store/ and updater/ include only what lies below them; the pages and the tree only store/, resources/ and themselves"
exit $status
