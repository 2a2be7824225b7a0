#!/bin/sh
# The game in the browser. Installs what is missing (Debian's emscripten), builds the static
# folder build-web/site (the page, morvelin.js, morvelin.wasm) that any static host serves.
#   sh scripts/web.sh                 install and build
#   sh scripts/web.sh --serve [PORT]  the same, then serve it on http://localhost:PORT (8000)
#   sh scripts/web.sh --test-tools    also install what the browser tests use: chromium and the
#                                     npm package playwright-core (in tests/web), and build
#   sh scripts/web.sh --tools-only    install, build nothing (with --test-tools: for scripts/test.sh)
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
serve=""
port=8000
test_tools=""
tools_only=""
while [ $# -gt 0 ]; do
    case "$1" in
    --serve) serve=1; if [ -n "$2" ] && [ "${2#-}" = "$2" ]; then port=$2; shift; fi ;;
    --test-tools) test_tools=1 ;;
    --tools-only) tools_only=1 ;;
    *) echo "usage: sh scripts/web.sh [--serve [PORT]] [--test-tools] [--tools-only]" >&2; exit 2 ;;
    esac
    shift
done

# debian/control's Build-Depends with the browser build's profile (emscripten among them), without
# the tests'.
sh scripts/install-packages.sh --build-deps pkg.morvelin.web,nocheck
if [ -n "$test_tools" ]; then
    sh scripts/install-packages.sh chromium
    # Node.js may come from elsewhere than Debian, with an npm of its own, which Debian's npm
    # package cannot be installed beside: Debian's are taken only where none is on the PATH.
    command -v node >/dev/null 2>&1 || sh scripts/install-packages.sh nodejs
    command -v npm >/dev/null 2>&1 || sh scripts/install-packages.sh npm
    if [ ! -d tests/web/node_modules/playwright-core ]; then
        (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    fi
fi
[ -n "$tools_only" ] && exit 0

# Debian's emscripten finds its optimiser's acorn among Debian's node modules.
export NODE_PATH=/usr/share/nodejs
build=build-web
mkdir -p "$build/host"
# The embedder runs here, on this machine, so it is built with the native compiler.
if [ ! -x "$build/host/embed_resources" ] || [ tools/embed/embed_resources.cpp -nt "$build/host/embed_resources" ]; then
    c++ -std=c++20 -O2 -o "$build/host/embed_resources" tools/embed/embed_resources.cpp
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    emcmake cmake -S web -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DMORVELIN_EMBED_TOOL="$root/$build/host/embed_resources" >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
echo "web: $root/$build/site"

if [ -n "$serve" ]; then
    echo "web: serving on http://localhost:$port/ (Ctrl+C ends)"
    cd "$build/site" && exec python3 -m http.server "$port" --bind 127.0.0.1
fi
