#!/bin/sh
# Starts Morvelin in the player's own data directory, where the game keeps "MorBest.dat" and
# finds "Morvelin.sqm"; nothing is written into the install prefix.
set -e
prefix="$(cd "$(dirname "$0")/.." && pwd)"
data="${XDG_DATA_HOME:-$HOME/.local/share}/morvelin"
mkdir -p "$data"
if [ ! -f "$data/Morvelin.sqm" ] && [ -f "$prefix/share/morvelin/Morvelin.sqm" ]; then
    cp "$prefix/share/morvelin/Morvelin.sqm" "$data/Morvelin.sqm"
fi
cd "$data"
exec "$prefix/libexec/morvelin/morvelin" "$@"
