#!/bin/sh
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and warnings
# as errors, and runs every test through CTest (the format check among them).
set -e
cd "$(dirname "$0")/.."
# What debian/control's Build-Depends names (the one list of what the build needs), then what only
# the tests, the benchmarks and the tools use.
sh scripts/install-packages.sh --build-deps
sh scripts/install-packages.sh googletest libbenchmark-dev \
    xvfb xdotool imagemagick clang-14 libclang-rt-14-dev clang-format-14 unifont \
    pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon \
    build-essential debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream man-db mandoc \
    postgresql-15 wrk
# The browser tests need emscripten, chromium and playwright-core; without them they skip.
sh scripts/web.sh --test-tools --tools-only || echo "the browser tests will skip: their tools cannot be installed here"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DMORVELIN_SANITIZE=ON -DMORVELIN_WERROR=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
