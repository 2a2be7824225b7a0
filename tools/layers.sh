#!/bin/sh
# Prints the include graph of src/ by folder: for each folder, the folders its files include and
# how many include lines go there, then every include of a folder by one that should lie beneath
# it. The layers, lowest first, are in LAYERS; an include upwards is a fault the build refuses.
cd "$(dirname "$0")/.."
LAYERS="formats platform graphics sound music shell game entry"
rank() { i=0; for l in $LAYERS; do [ "$l" = "$1" ] && { echo $i; return; }; i=$((i + 1)); done; echo 99; }
for dir in src/*/; do
    from=$(basename "$dir")
    edges=$(grep -ho '#include "[a-z_]*/' "$dir"*.h "$dir"*.cpp 2>/dev/null | sed 's/#include "//; s/\///' |
        grep -vx "$from" | sort | uniq -c | awk '{printf " %s(%s)", $2, $1}')
    sdl=$(grep -l '#include <SDL' "$dir"*.h "$dir"*.cpp 2>/dev/null | wc -l)
    echo "$from ->$edges${sdl:+ [SDL in $sdl files]}" | sed 's/ \[SDL in 0 files\]//'
done
echo "upward includes:"
up=0
for file in src/*/*.h src/*/*.cpp; do
    from=$(basename "$(dirname "$file")")
    for to in $(grep -ho '#include "[a-z_]*/' "$file" | sed 's/#include "//; s/\///' | sort -u); do
        if [ "$(rank "$to")" -gt "$(rank "$from")" ]; then
            echo "  $file includes $to/"
            up=$((up + 1))
        fi
    done
done
echo "  $up"
