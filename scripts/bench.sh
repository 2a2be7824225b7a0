#!/bin/sh
# Builds in Release and prints every speed figure of the game, SDL's own figure beside ours where
# SDL does the same work, and a summary at the end:
#   sh scripts/bench.sh [PATH-TO-ANOTHER-BUILD/morvelin]
#   sh scripts/bench.sh --summary     the summary again, from the figures of the last run
# With a path, the window figures of that build (an older one, say) are printed beside ours too.
# Each window run checks that its play threw darts and gives no figures otherwise.
# Takes about five minutes (as root three more: an ordinary player's window with and without
# RealtimeKit); the load figures keep every core busy for half a minute.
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
summary_only=""
[ "$other" = "--summary" ] && summary_only=1 && other=""

run() { # name, command...
    [ -n "$summary_only" ] && return 0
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
run software-game "$bench/window_pacing" --software --scaling game
run software-server "$bench/window_pacing" --software --scaling server
run plain "$bench/window_pacing" --software --plain-sdl
run plain-surface "$bench/window_pacing" --software --plain-sdl-surface
run auto "$bench/window_pacing"
run opengl "$bench/window_pacing" --renderer opengl
run load "$bench/window_pacing" --software --load
run load-opengl "$bench/window_pacing" --renderer opengl --load
# An ordinary player's window on a machine already busy, with RealtimeKit and without: as root,
# where the daemons can be started privately (sh scripts/realtimekit-bench.sh).
if [ -z "$summary_only" ] && [ "$(id -u)" = 0 ] && [ -x /usr/libexec/rtkit-daemon ] && [ -x /usr/lib/polkit-1/polkitd ]; then
    echo "== sh scripts/realtimekit-bench.sh 20 $out"
    sh scripts/realtimekit-bench.sh 20 "$out"
    echo
fi
# The page, where the browser tests' tools are (sh scripts/web.sh --test-tools): all of
# Chromium's processor time beside a bare page drawing the same picture as often, three rounds.
if [ -z "$summary_only" ] && [ -x /usr/bin/chromium ] && [ -d tests/web/node_modules/playwright-core ]; then
    sh scripts/web.sh >/dev/null
    mkdir -p "$out/page"
    run page node tests/web/drive.mjs cpu "$(pwd)/build-web/site" "$(pwd)/$out/page" 10 3
fi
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
ratio() { # a, b: a / b to two places, "-" when either is missing
    awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else printf "-" }'
}
ns() { # a google-benchmark line's time in ns, whatever its unit (its colours taken off first)
    [ -f "$out/$1.txt" ] || { echo "-"; return; }
    sed "s/$(printf '\033')\[[0-9;]*m//g" "$out/$1.txt" |
        awk "/^$2 / { v = \$2; u = \$3; if (u == \"us\") v *= 1000; if (u == \"ms\") v *= 1e6; print v; exit }"
}
echo "== summary"
echo "headless frames/s, processor us a frame: match | its replay verified | 10-minute session | its replay verified"
echo "  ours                  $(match match)"
[ -n "$other" ] && echo "  other build           $(match other-match)"
floor=$(ns draw "BM_FrameFloor\/0")
session=$(counter match "BM_WholeMatch\/0\/46200" cpu_us_per_frame)
echo "headless frame (10-minute session: play, drawing, digest)  $session us; a full screen cleared and copied (memset + memcpy)" \
    "$(awk -v f="$floor" 'BEGIN { printf "%.1f", f / 1000 }') us: $(ratio "$session" "$(awk -v f="$floor" 'BEGIN { print f / 1000 }')") times"
digest=$(ns journal "BM_PictureDigest\/2")
record=$(ns journal "BM_RecordOneFrame\/13")
recordWindow=$(ns journal "BM_RecordOneFrame\/2")
echo "picture digest (version 1 / 2)       $(ns journal "BM_PictureDigest\/1") / $digest ns"
echo "recording a frame                    $record ns headless, $recordWindow ns in the window;" \
    "$(ratio "$record" "$digest") and $(ratio "$recordWindow" "$digest") times the digest they include (target at most 3000 ns)"
grep -A7 "^ours against SDL" "$out/draw.txt"
plainCpu=$(field plain "steady play" 5)
echo "window, software: game cpu $(field software "steady play" 5) %, a plain SDL program's $plainCpu %:" \
    "$(ratio "$(field software "steady play" 5)" "$plainCpu") of it"
both() { # name: game and X server together, idle title / play
    echo "$(field "$1" "idle title" 16) % / $(field "$1" "together, play" 7) %"
}
surface=$(field plain-surface "together, play" 7)
echo "window, software, the game and the X server together (target at most 5 %), idle title / play:"
echo "  the game's own choice         $(both software); play $(ratio "$(field software "together, play" 7)" "$surface")" \
    "of the plain SDL program scaling on its own side"
echo "  scaled by the game            $(both software-game)"
echo "  scaled by the server (XRender) $(both software-server)"
echo "  plain SDL, scaling on its own side into X shared memory (SDL_BlitScaled)  $(both plain-surface)"
echo "  plain SDL, stretched by SDL's software renderer                           $(both plain)"
headlessKib=$(counter match "BM_WholeMatch\/0\/46200" peak_rss_kB | sed 's/k$//')
echo "kept: peak memory headless $(awk -v k="$headlessKib" 'BEGIN { if (k + 0 > 0) printf "%.1f", k * 1000 / 1024; else printf "-" }') MiB" \
    "(at most 12), in the window $(field software "peak memory" 4) MiB (at most 16);" \
    "start to first frame $(field software "first frame, real window" 8) ms (at most 100)"
dart() { # name: median, mean, p99 and the ratio of the median to the floor
    if [ "$(field "$1" "dart's frame" 7)" != median ]; then
        echo "no figure"
        return
    fi
    echo "$(field "$1" "dart's frame" 8) / $(field "$1" "dart's frame" 11) / $(field "$1" "dart's frame" 14) ms" \
        "($(ratio "$(field "$1" "dart's frame" 8)" 19.5) of the floor)"
}
echo "key press to the dart's frame, median / mean / p99 (floor 19.5 ms): software $(dart software);" \
    "every core busy $(dart load)"
echo "window: game cpu | X server cpu | interval median / p99 / max | peak RSS | start to first frame"
echo "  software              $(window software)"
echo "  plain SDL program     $(window plain)"
echo "  plain SDL, own scaling $(window plain-surface)"
echo "  auto                  $(window auto)"
echo "  opengl (SDL's)        $(window opengl)"
echo "  software, every core busy  $(window load)"
echo "  opengl, every core busy    $(window load-opengl)"
if [ -f "$out/ordinary-cpu.txt" ]; then
    echo "an ordinary player, every core busy and stress-ng --cpu $(nproc) beside (targets: p99 at most 16 ms, max 26 ms):"
    echo "  with RealtimeKit           $(window realtimekit-cpu); dart $(dart realtimekit-cpu)"
    echo "  without                    $(window ordinary-cpu); dart $(dart ordinary-cpu)"
    echo "  with RealtimeKit, --io 4 --vm 2 besides  $(window realtimekit-io)"
    echo "  without, --io 4 --vm 2 besides           $(window ordinary-io)"
fi
if [ -n "$other" ]; then
    echo "  other build, software  $(window other-software)"
    echo "  other build, auto      $(window other-auto)"
    echo "  other build, busy      $(window other-load)"
fi
if [ -f "$out/page.txt" ]; then
    echo "page (Chromium, all its processes): cpu | frames/s, ranges over three rounds"
    grep -E "^(bare|bare-timer|bare-sound|title|play)(: | / )" "$out/page.txt" | sed 's/^/  /'
fi
