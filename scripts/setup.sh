#!/usr/bin/env bash
# Installs the packages that are missing, builds everything and prepares the
# working directory. Sourced by run.sh and test.sh.
set -euo pipefail

SORVAND_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SORVAND_BUILD="${SORVAND_BUILD:-$SORVAND_ROOT/build}"
SORVAND_WORKDIR="${SORVAND_WORKDIR:-$SORVAND_ROOT/workdir}"

packages=(qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libsqlite3-dev cmake g++ make fonts-noto-core
          fonts-hosny-amiri fonts-sil-scheherazade
          qt6-translations-l10n python3 desktop-file-utils appstream dpkg-dev file clang-format
          libsodium-dev libexif-dev minisign poppler-utils qt6-l10n-tools
          qt6-speech-dev qt6-speech-speechd-plugin qt6-declarative-dev speech-dispatcher espeak-ng
          xvfb xdotool at-spi2-core python3-pyatspi dbus-x11)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi

cmake -S "$SORVAND_ROOT" -B "$SORVAND_BUILD" ${SORVAND_CMAKE_ARGS:-}
cmake --build "$SORVAND_BUILD" -j"${SORVAND_JOBS:-$(nproc)}"

# The working directory: the pictures drawn by the build and the Naskh face
# under the file name the program registers. An existing db is kept.
copy_once() { [ -e "$2" ] || cp "$1" "$2"; }
mkdir -p "$SORVAND_WORKDIR/images"
for picture in "$SORVAND_BUILD"/art/images/*; do
    copy_once "$picture" "$SORVAND_WORKDIR/images/$(basename "$picture")"
done
copy_once /usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf "$SORVAND_WORKDIR/DroidNaskh-Bold.ttf"
# The hand-over starts Updator.exe from the working directory; through the link
# it finds the program beside its real file in the build folder.
ln -sfn "$SORVAND_BUILD/Updator.exe" "$SORVAND_WORKDIR/Updator.exe"
