#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Nodra needs.
# Idempotent: packages already present are not touched and apt is not called at all.
set -euo pipefail

packages=(
    clang-format
    cmake
    g++
    make
    pkg-config
    qt6-base-dev
    qt6-svg-dev
    libqt6svg6
    qt6-image-formats-plugins
    qt6-translations-l10n
    libgl1-mesa-dev
    nlohmann-json3-dev
    libcmark-gfm-dev
    libcmark-gfm-extensions-dev
    libsource-highlight-dev
    libboost-regex-dev
    libarchive-dev
    libhunspell-dev
    hunspell-es
    libxcb1-dev
    poppler-utils
    fonts-dejavu-core
    fonts-noto-color-emoji
    xvfb
    xauth
    ripgrep
    cmark-gfm
    zip
    unzip
    python3-docx
    git
)

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Instalando paquetes: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
