#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Packages named as arguments are installed too (scripts/screenshot.sh uses it).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-qpa-plugins libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core fonts-urw-base35 clang-format librsvg2-bin
    clang libclang-rt-14-dev
    xvfb xdotool xclip zlib1g-dev libpng-dev libfontconfig-dev
    # The print-queue tests: a CUPS daemon of their own, cups-pdf, poppler.
    cups-daemon cups-client printer-driver-cups-pdf poppler-utils
    # The package tests: the desktop file, the MIME type (through gio) and the
    # Debian package.
    desktop-file-utils xdg-utils shared-mime-info libglib2.0-bin dpkg-dev file
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
