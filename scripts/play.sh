#!/bin/sh
# Installs what is missing, builds the game in Release and starts it.
# Arguments are passed to the game (for example --window).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-packages.sh cmake make g++ pkg-config libsdl2-dev libpng-dev libinih-dev zlib1g-dev libx11-dev libxext-dev libxrender-dev
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
    -DMORVELIN_TESTS=OFF -DMORVELIN_BENCH=OFF -DMORVELIN_TOOLS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
cd build-release
exec ./morvelin "$@"
