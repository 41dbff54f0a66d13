#!/usr/bin/env bash
# Installs the dependencies, builds the Release bundle and installs it to ~/.lv2.
# The build tree (build/) is the one scripts/test.sh builds the tests in, so running both
# compiles the plug-in once.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVINDRA_BUILD_TESTS=OFF -DVINDRA_BUILD_BENCH=OFF
# Writing the bundle's description builds the editor, which needs no display. Give it one that
# does not exist: with DISPLAY unset the framework would try ":0", which may be any X server that
# happens to be there (and vanish mid-build).
DISPLAY=:9999 cmake --build build --target Vindra_LV2 -j "$(nproc)"

dest="$HOME/.lv2/VINDRA.lv2"
rm -rf "$dest"
mkdir -p "$HOME/.lv2"
cp -r build/Vindra_artefacts/Release/LV2/VINDRA.lv2 "$dest"
echo "Installed $dest"
