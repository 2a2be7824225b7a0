#!/bin/sh
# Installs what is missing, builds the score board in Release and starts it on
# http://127.0.0.1:8080/ with SQLite in $XDG_DATA_HOME/morvelin-scores (docs/scores.md).
# Arguments are passed to morvelin-scores (for example --port 9000 or --data DIR).
set -e
cd "$(dirname "$0")/.."
# What debian/control's Build-Depends names, without the tests' (the nocheck profile).
sh scripts/install-packages.sh --build-deps nocheck
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
    -DMORVELIN_TESTS=OFF -DMORVELIN_BENCH=OFF -DMORVELIN_TOOLS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target morvelin-scores
exec ./build-release/morvelin-scores "$@"
