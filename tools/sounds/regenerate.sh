#!/bin/sh
# Regenerates all fourteen WAVE sounds in assets/ and checks them.
# Needs g++, espeak-ng and sox (Debian packages g++, espeak-ng, sox).
#
#   tools/sounds/regenerate.sh [MAKE_SOUNDS_BINARY]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tool=${1:-}
if [ -z "$tool" ]; then
    tool="$work/make_sounds"
    g++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$tool" "$here"/*.cpp
fi
"$here/make_speech.sh" "$work/speech"
"$tool" "$root/assets" "$work/speech"
