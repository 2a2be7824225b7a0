#!/bin/sh
# Builds in Release and prints every speed figure of the game, SDL's own figure beside ours where
# SDL does the same work, and a summary at the end:
#   sh scripts/bench.sh [PATH-TO-ANOTHER-BUILD/morvelin]
# With a path, the window figures of that build (an older one, say) are printed beside ours too.
# Takes about two minutes; the load figures keep every core busy for half a minute.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-packages.sh cmake make g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libxxhash-dev libx11-dev libxext-dev \
    libxrender-dev libbenchmark-dev xvfb xdotool stress-ng
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVELIN_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
out=build-bench/figures
mkdir -p "$out"
bench=build-bench/bench
other="$1"

run() { # name, command...
    name=$1
    shift
    echo "== $*"
    "$@" | tee "$out/$name.txt"
    echo
}

run match "$bench/game_bench"
if [ -n "$other" ]; then
    run other-match env MORVELIN_BENCH_PROGRAM="$other" "$bench/game_bench"
fi
run journal "$bench/journal_bench"
run draw "$bench/frame_draw_bench"
run software "$bench/window_pacing" --software
run auto "$bench/window_pacing"
run opengl "$bench/window_pacing" --renderer opengl
run load "$bench/window_pacing" --software --load
run load-opengl "$bench/window_pacing" --renderer opengl --load
if [ -n "$other" ]; then
    run other-software "$bench/window_pacing" --software --exe "$other"
    run other-auto "$bench/window_pacing" --exe "$other"
    run other-load "$bench/window_pacing" --software --load --exe "$other"
fi

# The summary: one line a figure, ours first, then SDL's (or the other renderer's) where there is one.
field() { # file, line pattern, awk field
    [ -f "$out/$1.txt" ] && awk -v f="$3" "/$2/ { print \$f; exit }" "$out/$1.txt" || echo "-"
}
window() { # name: cpu, server cpu, median, p99, max, rss, start
    echo "$(field "$1" "steady play" 5) % | $(field "$1" "of the X server" 7) % |" \
        "$(field "$1" "frame interval" 4) / $(field "$1" "frame interval" 8) / $(field "$1" "min .* max" 9) ms |" \
        "$(field "$1" "peak memory" 4) MiB | $(field "$1" "first frame, real window" 8) ms"
}
counter() { # file, benchmark line, counter name
    [ -f "$out/$1.txt" ] && awk -v c="$3=" "/$2/ { for (i = 1; i <= NF; ++i) if (index(\$i, c) == 1) { sub(c, \"\", \$i); print \$i; exit } }" "$out/$1.txt" || echo "-"
}
match() { # file: frames/s and processor us a frame of each run
    for run in "0\/0\/" "2\/0\/" "0\/46200" "2\/46200"; do
        printf '%s/s %s us | ' "$(counter "$1" "BM_WholeMatch\/$run" frames_per_s)" "$(counter "$1" "BM_WholeMatch\/$run" cpu_us_per_frame)"
    done
    echo
}
echo "== summary"
echo "headless frames/s, processor us a frame: match | its replay verified | 10-minute session | its replay verified"
echo "  ours                  $(match match)"
[ -n "$other" ] && echo "  other build           $(match other-match)"
echo "picture digest (version 1 / 2)       $(field journal "BM_PictureDigest\/1" 2) / $(field journal "BM_PictureDigest\/2" 2) ns"
echo "recording a frame                    $(field journal "BM_RecordOneFrame" 2) ns (target at most 3000)"
grep -A5 "^ours against SDL" "$out/draw.txt"
echo "window: game cpu | X server cpu | interval median / p99 / max | peak RSS | start to first frame"
echo "  software              $(window software)"
echo "  auto                  $(window auto)"
echo "  opengl (SDL's)        $(window opengl)"
echo "  software, every core busy  $(window load)"
echo "  opengl, every core busy    $(window load-opengl)"
if [ -n "$other" ]; then
    echo "  other build, software  $(window other-software)"
    echo "  other build, auto      $(window other-auto)"
    echo "  other build, busy      $(window other-load)"
fi
