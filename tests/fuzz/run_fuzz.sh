#!/bin/sh
# Builds the fuzz targets (best_file, wave, bitmap, music, replay) with clang++-14 and libFuzzer and
# fuzzes one of them for a bounded time from its committed seeds in tests/fuzz/corpus/NAME/.
# Every input that fails (crash, sanitizer report, leak, time-out, too much memory) is written
# into tests/fuzz/regressions/NAME/, to be committed: the regression test replays that directory
# in every normal test run from then on.
#   sh tests/fuzz/run_fuzz.sh NAME SECONDS BUILD_DIR
# Exits 77 when clang++-14 or its libFuzzer runtime is missing, 1 when the fuzzer failed.
set -u
name=$1
seconds=$2
build=$3
here=$(cd "$(dirname "$0")" && pwd)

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
if ! flock "$build/.lock" make -s -f "$here/Makefile" OUT="$build" -j4 >"$build/build-$name.log" 2>&1; then
    tail -n 40 "$build/build-$name.log"
    echo "the fuzz targets did not build"
    exit 1
fi

# The corpus grows in the build directory from the seeds and is not kept.
corpus="$build/corpus-$name"
mkdir -p "$corpus" "$here/regressions/$name"
cp "$here/corpus/$name"/* "$corpus/"
before=$(ls "$here/regressions/$name" | wc -l)
"$build/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -error_exitcode=1 \
    -timeout_exitcode=1 -print_final_stats=1 -artifact_prefix="$here/regressions/$name/" \
    "$corpus" >"$build/fuzz-$name.log" 2>&1
status=$?
after=$(ls "$here/regressions/$name" | wc -l)
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$build/fuzz-$name.log"
if [ "$status" -ne 0 ] || [ "$before" -ne "$after" ]; then
    tail -n 60 "$build/fuzz-$name.log"
    echo "$name: the fuzzer failed; the input is in $here/regressions/$name/"
    exit 1
fi
echo "$name: no failure in $seconds s"
