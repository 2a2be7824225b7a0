#!/bin/sh
# Builds one fuzz target with CMake (MORVELIN_FUZZ=ON, clang++-14, libFuzzer) in BUILD_DIR and
# fuzzes it for a bounded time from its committed seeds in tests/fuzz/corpus/NAME/.
# Every input that fails (crash, sanitizer report, leak, time-out, too much memory) is printed in
# hex and kept in BUILD_DIR/failures-NAME/; once the fault is mended, copy it into
# tests/fuzz/regressions/NAME/ and commit it: the regression test replays that directory in every
# normal test run. Nothing is written into the source tree.
#   sh tests/fuzz/run_fuzz.sh NAME SECONDS BUILD_DIR
# Exits 77 when clang++-14 or its libFuzzer runtime is missing, 1 when the fuzzer failed.
set -u
name=$1
seconds=$2
build=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

if ! command -v clang++-14 >/dev/null 2>&1; then
    echo "skipped: clang++-14 is not installed (apt-get install clang-14 libclang-rt-14-dev)"
    exit 77
fi
runtime=$(clang++-14 -print-runtime-dir 2>/dev/null)
if [ ! -f "$runtime/libclang_rt.fuzzer-x86_64.a" ] && [ ! -f "$runtime/libclang_rt.fuzzer.a" ]; then
    echo "skipped: no libFuzzer runtime in '$runtime' (apt-get install libclang-rt-14-dev)"
    exit 77
fi

mkdir -p "$build"
# The targets share their objects: one build at a time, the others wait and find it done.
if ! flock "$build/.lock" sh -c '
    cmake -S "$1" -B "$2" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug -DMORVELIN_FUZZ=ON &&
    cmake --build "$2" --target "$3_fuzz" -j4' sh "$root" "$build" "$name" >"$build/build-$name.log" 2>&1; then
    tail -n 40 "$build/build-$name.log"
    echo "the fuzz target $name did not build"
    exit 1
fi

# The corpus grows in the build directory from the seeds and is not kept.
corpus="$build/corpus-$name"
failures="$build/failures-$name"
rm -rf "$failures"
mkdir -p "$corpus" "$failures"
cp "$here/corpus/$name"/* "$corpus/"
"$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -error_exitcode=1 \
    -timeout_exitcode=1 -print_final_stats=1 -artifact_prefix="$failures/" \
    "$corpus" >"$build/fuzz-$name.log" 2>&1
status=$?
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$build/fuzz-$name.log"
kept=$(ls "$failures")
if [ "$status" -ne 0 ] || [ -n "$kept" ]; then
    tail -n 60 "$build/fuzz-$name.log"
    for input in "$failures"/*; do
        [ -f "$input" ] || continue
        echo "failing input $input ($(wc -c <"$input") bytes):"
        od -An -tx1 -v "$input" | head -n 64
    done
    echo "$name: the fuzzer failed; the input is kept in $failures/"
    exit 1
fi
rmdir "$failures"
echo "$name: no failure in $seconds s"
