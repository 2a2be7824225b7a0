// What the fuzz targets share: the headless platform, resources of our own in place of the
// built-in ones, and a sound device opened afresh for every input so that no input sees what
// the one before it left. The targets are built two ways: with libFuzzer (each file alone, its
// LLVMFuzzerTestOneInput the entry) and into the regression test, which includes all of them and
// calls the <name>FuzzOne functions itself (MORVELIN_FUZZ_REPLAY).
#pragma once

#include "entry/backend_choice.h"
#include "formats/byte_order.h"
#include "fuzz/fuzz_check.h"
#include "music/music_file.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"
#include "sound/sound_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline void FuzzFreshSound() {
    ChooseBackend(true);
    ReleaseSound();
    HeadlessSetTicks(0);
    InitSound(0);
}

// The input read as the music file, through the game's own stream reader; an empty input is a
// file at its end from the start. Returns what the reader returns, or 0 when no stream opens.
inline int FuzzLoadMusic(const uint8_t* data, size_t size) {
    static const uint8_t Empty[1] = {0};
    std::FILE* file = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb")
                               : fmemopen(const_cast<uint8_t*>(Empty), 1, "r");
    if (!file) return 0;
    if (size == 0) std::fgetc(file);
    int loaded = LoadMusicStream(file);
    std::fclose(file);
    return loaded;
}
