#!/bin/sh
# Prints the layers of src/, lowest first: for each folder the layers it may use (what it links,
# as CMakeLists.txt has it, and what they link in turn) and the folders its files include, with
# how many include lines go there; then every include of a folder it may not use. The build
# refuses such an include; this shows the whole graph at once. Exits 1 when there is one.
cd "$(dirname "$0")/.." || exit 2
# Each layer and the layers it links, lowest first; the browser build links platform/web where
# the native one links platform/sdl.
LINKS="formats:
replay:formats
platform/png:
platform:formats
platform/headless:platform platform/png
platform/sdl:platform platform/png
platform/web:platform
journal:platform replay
settings:platform
graphics:platform
sound:platform
music:sound journal
shell:graphics sound
game:shell music journal
report:game journal
entry:game journal settings report platform/headless platform/sdl platform/web
scores:entry"

links_of() { echo "$LINKS" | awk -F: -v l="$1" '$1 == l { print $2 }'; }
# The layers one may use: its links and all that they may use.
may_use() {
    for link in $(links_of "$1"); do
        echo "$link"
        may_use "$link"
    done | sort -u
}
# The layer a file's include names: the longest layer that prefixes its path.
layer_of_include() {
    echo "$LINKS" | cut -d: -f1 | while read -r l; do
        case "$1" in "$l"/*) echo "$l" ;; esac
    done | awk '{ print length, $0 }' | sort -rn | head -1 | cut -d' ' -f2
}

bad=0
report=$(mktemp)
for layer in $(echo "$LINKS" | cut -d: -f1); do
    allowed=$(may_use "$layer" | tr '\n' ' ')
    used=""
    for file in src/"$layer"/*.h src/"$layer"/*.cpp; do
        [ -f "$file" ] || continue
        for inc in $(grep -o '#include "[a-z_/]*\.h"' "$file" | sed 's/#include "//; s/"$//'); do
            to=$(layer_of_include "$inc")
            [ -z "$to" ] || [ "$to" = "$layer" ] && continue
            used="$used $to"
            case " $allowed " in
            *" $to "*) ;;
            *) echo "  $file includes $inc (a layer $layer may not use)" >>"$report"; bad=$((bad + 1)) ;;
            esac
        done
    done
    counts=$(echo "$used" | tr ' ' '\n' | grep . | sort | uniq -c | awk '{ printf " %s(%s)", $2, $1 }')
    sdl=$(grep -l '#include <SDL' src/"$layer"/*.h src/"$layer"/*.cpp 2>/dev/null | wc -l)
    printf '%-18s may use: %s\n' "$layer" "${allowed:-nothing}"
    printf '%-18s includes:%s%s\n' "" "${counts:- nothing}" "$([ "$sdl" -gt 0 ] && echo " [SDL in $sdl files]")"
done
echo "includes of a layer that may not be used: $bad"
cat "$report"
rm -f "$report"
[ "$bad" -eq 0 ]
