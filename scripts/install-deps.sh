#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need (Debian, as root).
set -euo pipefail

packages=(
    build-essential cmake pkg-config git patch
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libxtst-dev
    libasound2-dev libgl-dev
    libgtest-dev googletest libbenchmark-dev
    liblilv-dev lilv-utils lv2-dev sordi
    xvfb xauth x11-utils xdotool imagemagick jalv libsuil-0-0 jackd2 fonts-dejavu-core
    ardour
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
