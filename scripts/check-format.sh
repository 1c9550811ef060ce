#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it under the
# committed .clang-format. With no arguments it checks every tracked file.
# Usage: scripts/check-format.sh [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
clang-format --style=file:"$PWD/.clang-format" --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files checked"
