#!/bin/sh
# Paints the sheets afresh from the art grids into a scratch tree and compares them with the
# committed assets/*.bmp, byte for byte.
# usage: reproduce_check.sh MAKE_SHEETS SOURCE_DIR
set -e
make_sheets="$1"
source="$2"
if [ ! -f /usr/share/unifont/unifont.hex ]; then
    echo "skipped: the unifont package is not installed"
    exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tools/sheets" "$scratch/assets"
cp -r "$source/tools/sheets/art" "$scratch/tools/sheets/art"
"$make_sheets" --root "$scratch" >/dev/null
status=0
for sheet in MORVELIN CHAIN DART BLOOD FIGURE TITLE MSG BACK RANK MSG.en; do
    if ! cmp -s "$scratch/assets/$sheet.bmp" "$source/assets/$sheet.bmp"; then
        echo "assets/$sheet.bmp is not what the art grids paint"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "all nine sheets and the English lines are reproduced exactly"
exit "$status"
