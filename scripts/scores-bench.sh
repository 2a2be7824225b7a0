#!/bin/sh
# Measures the score board (docs/scores.md) in Release, with figures for docs/benchmarks.md:
#   - GET /api/scores under wrk over a board of 10,000 entries, SQLite and PostgreSQL: requests
#     a second, p50, p99 and errors (Debian's wrk 4 sets no rate: it is run with 2 connections,
#     about the 2,000 a second of the target or more, and with 32, as many as it can);
#   - verification: W workers' replays (of 10,000 frames) a minute and frames a second, from the
#     start of a server that finds them queued to the last verdict, beside W times the rate of
#     one `morvelin --headless --replay` in the same run;
#   - upload to verdict of a 10-minute replay on an idle server;
#   - the server's peak memory with 10,000 entries and 8 workers busy.
#   sh scripts/scores-bench.sh        MORVELIN_SCORES_BENCH_SECONDS (60) per wrk run,
#                                     MORVELIN_SCORES_BENCH_WORKERS (8) workers
# Every server listens on 127.0.0.1 only; PostgreSQL is a temporary one on a Unix socket, as the
# user nobody when run as root.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
sh scripts/install-packages.sh --build-deps nocheck
sh scripts/install-packages.sh wrk postgresql-15 sqlite3 curl
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVELIN_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target morvelin morvelin-scores >/dev/null
game=$root/build-bench/morvelin
scores=$root/build-bench/morvelin-scores
seconds=${MORVELIN_SCORES_BENCH_SECONDS:-60}
workers=${MORVELIN_SCORES_BENCH_WORKERS:-8}
work=$(mktemp -d)
pids=""
pg=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    [ -n "$pg" ] && run_pg /usr/lib/postgresql/15/bin/pg_ctl -D "$work/pg/cluster" -m immediate -w stop >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
now_ms() { date +%s%3N; }
run_pg() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }

# A server in the background; sets $port and $pid.
start() { # log, arguments...
    log=$1
    shift
    "$scores" --listen 127.0.0.1 --port 0 --quiet --uploads-per-minute 1000000 --queue 1000000 "$@" \
        >"$log.out" 2>"$log.err" &
    pid=$!
    pids="$pids $pid"
    for _ in $(seq 500); do
        port=$(sed -n 's/.*serving on port \([0-9]*\).*/\1/p' "$log.out")
        [ -n "$port" ] && return 0
        sleep 0.02
    done
    echo "the server did not start: $(cat "$log.err")" >&2
    exit 1
}
stop() { kill "$pid"; wait "$pid" || true; }
state() { curl -s "http://127.0.0.1:$port/api/replays/$1" | sed -n 's/.*"state":"\([a-z]*\)".*/\1/p'; }
upload() { # file, name -> id
    curl -s --data-binary @"$1" "http://127.0.0.1:$port/api/replays?name=$2" -H "X-Morvelin-Token: $token" |
        sed -n 's/.*"id":"\([0-9a-f]*\)".*/\1/p'
}
wait_all() { # ids...
    for id in "$@"; do
        while :; do
            s=$(state "$id")
            [ "$s" != queued ] && [ "$s" != verifying ] && break
            sleep 0.01
        done
    done
}
# The board's 10,000 entries, written straight into the tables the server made.
seed_sql() {
    echo "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
      INSERT INTO replays (id, name, name_key, uploaded, size, state, verifications, verified_at, reason, total,
        s1, s2, s3, best, frames, pace, slowest_pace, median_reaction, recorded_version, match_json)
      SELECT printf('%064x', i), 'Player ' || (i % 977), 'player ' || (i % 977), 1797800000 + i, 5000,
        'verified', 1, 1797800000 + i, '', (i * 7919) % 1800, 600, 518, 200, 1318, 1400, 76.9, 76.2, 300,
        '1.0.0', '{}' FROM n;"
}
wrk_run() { # label, connections
    out=$(wrk -t2 -c"$2" -d"${seconds}s" --latency "http://127.0.0.1:$port/api/scores")
    rate=$(echo "$out" | awk '/Requests\/sec/ { print $2 }')
    p50=$(echo "$out" | awk '$1 == "50%" { print $2 }')
    p99=$(echo "$out" | awk '$1 == "99%" { print $2 }')
    errors=$(echo "$out" | awk '/Non-2xx|Socket errors/ { print }' | tr '\n' ' ')
    echo "$1, $2 connections: $rate requests/s, p50 $p50, p99 $p99, errors: ${errors:-none}"
}

echo "== replays: the README's scripted match recorded headless, each run a few frames longer"
mkdir -p "$work/rec"
cp assets/Morvelin.sqm "$work/rec/"
count=$((workers * 8))
for i in $(seq "$count"); do
    (cd "$work/rec" && rm -f MorBest.dat && "$game" --headless --frames $((10000 + i)) \
        --input "$root/docs/screenshots/match.input" --record "r$i.replay" >/dev/null)
done
(cd "$work/rec" && rm -f MorBest.dat && "$game" --headless --frames 46200 \
    --input "$root/docs/screenshots/match.input" --record long.replay >/dev/null)
frames=$((10000 + count / 2))

echo "== one core: morvelin --headless --replay, five replays one after another"
t0=$(now_ms)
for i in 1 2 3 4 5; do "$game" --headless --replay "$work/rec/r$i.replay" >/dev/null; done
t1=$(now_ms)
single=$(awk -v f=$((5 * 10000 + 15)) -v ms=$((t1 - t0)) 'BEGIN { printf "%.0f", f * 1000 / ms }')
echo "one core: $single frames/s ($(awk -v ms=$((t1 - t0)) 'BEGIN { printf "%.0f", ms / 5 }') ms a replay)"

echo "== $workers workers: $count replays queued (by a server without workers), to their last verdict"
start "$work/w" --data "$work/w" --workers 0
first=$(curl -s --data-binary @"$work/rec/r1.replay" "http://127.0.0.1:$port/api/replays?name=Bench")
token=$(echo "$first" | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')
ids=$(echo "$first" | sed -n 's/.*"id":"\([0-9a-f]*\)".*/\1/p')
for i in $(seq 2 "$count"); do ids="$ids $(upload "$work/rec/r$i.replay" Bench)"; done
stop
t0=$(now_ms)
start "$work/w" --data "$work/w" --workers "$workers"
# shellcheck disable=SC2086
wait_all $ids
t1=$(now_ms)
stop
awk -v n="$count" -v f="$frames" -v ms=$((t1 - t0)) -v w="$workers" -v s="$single" 'BEGIN {
    rate = n * f * 1000 / ms
    printf "%d workers: %.0f replays of %d frames a minute, %.0f frames/s; %d x one core = %.0f frames/s; ratio %.2f\n",
        w, n * 60000 / ms, f, rate, w, w * s, rate / (w * s) }'

echo "== upload to verdict: a 10-minute replay (46,200 frames) on an idle server"
start "$work/idle" --data "$work/idle" --workers 1
token=""
t0=$(now_ms)
id=$(upload "$work/rec/long.replay" Long)
wait_all "$id"
t1=$(now_ms)
echo "upload to verdict: $((t1 - t0)) ms ($(state "$id"))"
stop

echo "== the board: 10,000 entries in SQLite"
start "$work/s" --data "$work/s" --workers 0
stop
seed_sql | sqlite3 "$work/s/scores.sqlite"
start "$work/s" --data "$work/s" --workers 0
wrk_run "SQLite" 2
wrk_run "SQLite" 32
stop

echo "== peak memory: 10,000 entries, $workers workers busy with $count replays"
start "$work/s" --data "$work/s" --workers "$workers"
token=""
ids=""
for i in $(seq "$count"); do ids="$ids $(upload "$work/rec/r$i.replay" "Memory$i")"; done
# shellcheck disable=SC2086
wait_all $ids
echo "server peak resident memory: $(awk '/VmHWM/ { print $2, $3 }' "/proc/$pid/status")"
stop

if [ -x /usr/lib/postgresql/15/bin/initdb ]; then
    echo "== the board: 10,000 entries in PostgreSQL"
    mkdir -p "$work/pg"
    [ "$(id -u)" = 0 ] && chown nobody "$work/pg" && chmod 755 "$work"
    run_pg /usr/lib/postgresql/15/bin/initdb -D "$work/pg/cluster" -U postgres --auth=trust --no-sync >/dev/null
    run_pg /usr/lib/postgresql/15/bin/pg_ctl -D "$work/pg/cluster" -l "$work/pg/log" -w \
        -o "-k $work/pg -c listen_addresses=''" start >/dev/null
    pg=1
    url="postgresql:///postgres?host=$work/pg&user=postgres"
    start "$work/p" --database "$url" --workers 0
    seed_sql | sed "s/printf('%064x', i)/lpad(to_hex(i), 64, '0')/" |
        psql -q "$url" >/dev/null
    wrk_run "PostgreSQL" 2
    wrk_run "PostgreSQL" 32
    stop
fi
