// sqm_render: plays a music file the way the game does — its voices built by the game's own
// synthesis, its drum kit from the game's resources, its steps from the game's sequencer once per
// 13 ms frame — over the headless sound device, and keeps what was heard as a WAV file.
//
//   sqm_render [--loops N] [--frame-ms MS] [--tracks LIST] FILE.sqm OUT.wav
//
// --tracks 02 plays only note track 0 and the drum track (3 is the drums); the others are silent.
// The recording holds the steps before the loop and N passes of the loop (2 by default), and
// ends when the step after the last would fall due.
#include "entry/backend_choice.h"
#include "game/catalogue.h"
#include "music/music_file.h"
#include "music/sequencer.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"
#include "sound/sound_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int64_t MAX_FRAMES = 60 * 60 * 1000 / 13; // an hour of music at most

void Usage() {
    std::fprintf(stderr, "usage: sqm_render [--loops N] [--frame-ms MS] [--tracks LIST] FILE.sqm OUT.wav\n");
}

} // namespace

int main(int argc, char** argv) {
    int loops = 2;
    int frameMs = 13;
    std::string paths[2];
    int pathCount = 0;
    std::string tracks = "0123";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tracks") == 0 && i + 1 < argc) {
            tracks = argv[++i];
        } else if ((std::strcmp(argv[i], "--loops") == 0 || std::strcmp(argv[i], "--frame-ms") == 0) &&
                   i + 1 < argc) {
            int value = std::atoi(argv[i + 1]);
            if (value < 1 || value > 1000) {
                Usage();
                return 2;
            }
            (std::strcmp(argv[i], "--loops") == 0 ? loops : frameMs) = value;
            ++i;
        } else if (argv[i][0] != '-' && pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            Usage();
            return 2;
        }
    }
    if (pathCount != 2) {
        Usage();
        return 2;
    }

    ChooseBackend(true);
    Platform().audioPath = paths[1];
    HeadlessSetTicks(0);
    if (!InitSound(0)) {
        std::fprintf(stderr, "sqm_render: no sound device\n");
        return 1;
    }
    if (!LoadMusicFileFrom(paths[0].c_str())) {
        std::fprintf(stderr, "sqm_render: no music in %s\n", paths[0].c_str());
        ReleaseSound();
        return 1;
    }
    // A silenced track keeps its length: its words become zero.
    for (int t = 0; t < MUSIC_TRACK_COUNT; ++t)
        if (tracks.find(char('0' + t)) == std::string::npos)
            for (int32_t s = 0; s < Song().Music.length; ++s)
                Song().MusicTracks[t][s] = 0;
    MusicPlayer player{-1, 0};
    // The kit as the game loads it: each sample twice, the twin at 70 % volume.
    for (const SoundLoad& drum : DrumLoads)
        LoadWaveResource(drum.name, drum.slot);
    PrepareMusic();
    player.lastTick = GetTickCount();

    int64_t last = std::min<int64_t>(Song().Music.endStep, Song().Music.length);
    int64_t wanted = last + int64_t(loops - 1) * (last - Song().Music.loopStart);
    if (last < 1 || Song().Music.loopStart < 0 || Song().Music.loopStart >= last)
        wanted = std::max<int64_t>(last, 1);
    int64_t played = 0;
    int64_t frames = 0;
    uint32_t firstStepAt = 0, lastStepAt = 0;
    int finished = 1;
    for (; frames < MAX_FRAMES; ++frames) {
        bool due = player.lastTick + static_cast<uint32_t>(Song().Music.stepMs) < GetTickCount();
        if (due && played == wanted) break;
        int32_t before = player.step;
        uint32_t before_tick = player.lastTick;
        TickMusic(player, Song().MusicTracks[0], Song().MusicTracks[1], Song().MusicTracks[2],
                  Song().MusicTracks[3], 1, &finished);
        if (player.step != before || player.lastTick != before_tick) {
            if (played == 0) firstStepAt = GetTickCount();
            lastStepAt = GetTickCount();
            ++played;
        }
        HeadlessAdvanceTicks(static_cast<uint32_t>(frameMs));
    }
    uint32_t endTick = GetTickCount();
    ReleaseMusicTracks();
    ReleaseSound(); // closing the device finishes the recording
    double period = played > 1 ? double(lastStepAt - firstStepAt) / double(played - 1) : 0.0;
    std::printf("%lld steps in %lld frames of %d ms, %.3f s; a step every %.1f ms\n",
                static_cast<long long>(played), static_cast<long long>(frames), frameMs, endTick / 1000.0,
                period);
    return 0;
}
