// The headless sound device: the mixer runs offline, in step with the virtual clock. Everything
// the run plays can be kept as a 16-bit stereo 22050 Hz WAV file (--audio FILE): sample k of the
// file is the moment k / 22050 s of the virtual clock, so a sound restarted at t ms starts at
// sample floor(t * 22050 / 1000), and the file ends at the moment the device closes. A run mixes
// no more than FRAME_SOUND_MS of sound for each frame it shows (and one frame's more): a clock
// that runs further (a replay whose recorded clock leaps) is not heard there, as a sound device
// stopped with its machine plays nothing, and the file leaves that time out.
#include "platform/headless/headless_sound.h"

#include "formats/byte_order.h"
#include "formats/wave_format.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"
#include "platform/sound_mixer.h"
#include "platform/warn.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t BLOCK_FRAMES = 1024;
constexpr int CHANNELS = 2;
constexpr int BYTES_PER_FRAME = 2 * CHANNELS;
// A headless script's frame is 13 ms of its clock; a window's, as recorded, the display's pace
// (16.7 ms at 60 Hz) or a slow machine's. The allowance carries over from frame to frame.
constexpr uint64_t FRAME_SOUND_MS = 40;

struct HeadlessSound {
    bool open;
    uint64_t mixedFrames;  // frames of the clock's time mixed or passed over since virtual time 0
    uint64_t heardFrames;  // frames mixed: what the run's frames allow
    uint64_t passedFrames; // frames of time passed over beyond the allowance
    std::FILE* file;       // null: nothing is recorded
    bool writeFailed;
    int16_t block[BLOCK_FRAMES * CHANNELS];
    uint8_t bytes[BLOCK_FRAMES * BYTES_PER_FRAME];
};

HeadlessSound Sound;

void WriteWavHeader(std::FILE* file, uint64_t frames) {
    // A file too long for the RIFF sizes (13 hours) keeps the largest sizes it can state.
    uint64_t data = std::min<uint64_t>(frames * BYTES_PER_FRAME, 0xFFFFFFFFu - RECORDING_HEADER_BYTES);
    uint8_t header[RECORDING_HEADER_BYTES];
    EncodeRecordingHeader(header, static_cast<uint32_t>(data), CHANNELS, SOUND_SAMPLE_RATE);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) Sound.writeFailed = true;
}

void MixFrames(uint32_t frames) {
    // Without a file nobody hears the mix: the buffers only move on as it would move them.
    if (!Sound.file) {
        MixerAdvance(frames);
        return;
    }
    MixStereo(Sound.block, frames);
    for (uint32_t i = 0; i < frames * CHANNELS; ++i)
        WriteLe16(Sound.bytes + 2 * i, static_cast<uint16_t>(Sound.block[i]));
    if (std::fwrite(Sound.bytes, BYTES_PER_FRAME, frames, Sound.file) != frames) Sound.writeFailed = true;
}

} // namespace

bool HeadlessOpenSound() {
    Sound.open = true;
    Sound.mixedFrames = 0;
    Sound.heardFrames = 0;
    Sound.passedFrames = 0;
    Sound.writeFailed = false;
    Sound.file = nullptr;
    const std::string& path = Platform().audioPath;
    if (!path.empty()) {
        Sound.file = std::fopen(path.c_str(), "wb");
        if (Sound.file)
            WriteWavHeader(Sound.file, 0); // the sizes are written again at the close
        else
            Sound.writeFailed = true;
    }
    return true;
}

void HeadlessCatchUpSound() {
    if (!Sound.open) return;
    // A clock set back (tests do) mixes nothing until it has passed what was mixed.
    uint64_t target = uint64_t(HeadlessTicks()) * SOUND_SAMPLE_RATE / 1000;
    uint64_t allowed = (uint64_t(HeadlessFramesShown()) + 1) * FRAME_SOUND_MS * SOUND_SAMPLE_RATE / 1000;
    while (Sound.mixedFrames < target) {
        // The device alone (its tests) keeps the clock's own pace; a run's frames bound it.
        if (!HeadlessScreenOpen()) allowed = target;
        if (Sound.heardFrames >= allowed) {
            Sound.passedFrames += target - Sound.mixedFrames;
            Sound.mixedFrames = target;
            break;
        }
        uint64_t want = std::min(target - Sound.mixedFrames, allowed - Sound.heardFrames);
        uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(want, BLOCK_FRAMES));
        MixFrames(frames);
        Sound.mixedFrames += frames;
        Sound.heardFrames += frames;
    }
}

void HeadlessCloseSound() {
    HeadlessCatchUpSound();
    if (Sound.file) {
        if (std::fseek(Sound.file, 0, SEEK_SET) != 0) Sound.writeFailed = true;
        WriteWavHeader(Sound.file, Sound.heardFrames);
        if (std::fclose(Sound.file) != 0) Sound.writeFailed = true;
        Sound.file = nullptr;
    }
    if (Sound.passedFrames > 0 && !Platform().audioPath.empty())
        Warn("the clock ran %llu ms further than %d frames can sound: %s leaves that time out",
             static_cast<unsigned long long>(Sound.passedFrames * 1000 / SOUND_SAMPLE_RATE),
             HeadlessFramesShown(), Platform().audioPath.c_str());
    if (Sound.writeFailed) {
        Warn("cannot write %s", Platform().audioPath.c_str());
        NoteHeadlessOutputFailed();
        Sound.writeFailed = false;
    }
    Sound.open = false;
}

bool HeadlessSoundInfo(SoundDeviceInfo* info) {
    *info = SoundDeviceInfo{"headless", SOUND_SAMPLE_RATE, CHANNELS, 0};
    return true;
}
