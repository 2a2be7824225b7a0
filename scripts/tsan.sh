#!/bin/sh
# Builds the game and its tests with ThreadSanitizer and runs what shares the mixer between the
# audio callback's thread and the game's: the sound tests on SDL's dummy driver, the real window
# through a private PulseAudio server (its sound gone, back, and late), and a short soak. Any
# report fails the run. Not part of scripts/test.sh: ThreadSanitizer slows everything down
# several times over. The sessions compared with the headless recording are left out: the game
# under ThreadSanitizer falls behind its 13 ms frames, and its music with it.
set -e
cd "$(dirname "$0")/.."
# What debian/control's Build-Depends names, then what these tests use.
sh scripts/install-packages.sh --build-deps
sh scripts/install-packages.sh googletest libbenchmark-dev xvfb xdotool pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELIN_TSAN=ON -DMORVELIN_BENCH=OFF \
    -DMORVELIN_TOOLS=OFF >/dev/null
cmake --build build-tsan -j"$(nproc)" --target morvelin sound_device_test sound_table_test \
    headless_audio_test pulse_sound_test soak_test
# halt_on_error: the first race ends the program with an error, the game's as well as a test's.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
export MORVELIN_SOAK_FRAMES=3000
ctest --test-dir build-tsan --output-on-failure -j4 -E 'HearsWhatTheHeadlessRecordingHolds' \
    -R '^(SoundDevice|HeadlessDevice|SdlSoundDevice|SoundGains|SoundDeviceClosed|NoSoundDevice|SoundTable|HeadlessAudio|PulseSoundTest|SoakTest)'
