#!/bin/sh
# Installs what is missing, builds the game in Release and starts it.
# Arguments are passed to the game (for example --window).
set -e
cd "$(dirname "$0")/.."
# What debian/control's Build-Depends names, without the tests' (the nocheck profile).
sh scripts/install-packages.sh --build-deps nocheck
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
    -DMORVELIN_TESTS=OFF -DMORVELIN_BENCH=OFF -DMORVELIN_TOOLS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
cd build-release
exec ./morvelin "$@"
