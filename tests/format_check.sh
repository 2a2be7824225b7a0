#!/bin/sh
# Checks every C++ source and header of the project against the committed .clang-format and
# names the files that differ. Exits 77 when clang-format is not installed.
#   sh tests/format_check.sh SOURCE_DIR
set -u
root=$1
format=
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
        format=$candidate
        break
    fi
done
if [ -z "$format" ]; then
    echo "skipped: clang-format is not installed (apt-get install clang-format-14)"
    exit 77
fi
cd "$root" || exit 1
files=$(find src tests tools bench web -name '*.cpp' -o -name '*.h' | sort)
# shellcheck disable=SC2086
if ! $format --dry-run --Werror $files; then
    echo "these files differ from .clang-format (clang-format -i FILE mends them)"
    exit 1
fi
echo "$(echo "$files" | wc -l) files as .clang-format has them"
