// A headless run without --audio only moves the buffers on, summing nothing: the same whole match
// with music, played once mixed into a WAV and once silent, leaves every sound slot's buffer in
// the same state (there or not, playing, looping, position, length, volume, pan) at every frame
// and at every sound command, each seen after the mix caught up with the command's moment.
#include "entry/backend_choice.h"
#include "entry/command_line.h"
#include "formats/sound_slots.h"
#include "game/run_game.h"
#include "graphics/display.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/palette.h"
#include "platform/run_options.h"
#include "platform/sound_device.h"
#include "platform/window.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "sound/sound_table.h"
#include "support/match_script.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One slot whose state changed since the moment before, at a moment of the run.
struct SlotChange {
    uint32_t moment; // counts every frame and every sound command of the run
    int32_t frame;   // frames shown by then
    int32_t slot;
    SoundBufferId id;
    SoundBufferState state;
};

bool operator==(const SoundBufferState& a, const SoundBufferState& b) {
    return a.exists == b.exists && a.playing == b.playing && a.looping == b.looping &&
           a.position == b.position && a.length == b.length && a.volume == b.volume && a.pan == b.pan;
}
bool operator==(const SlotChange& a, const SlotChange& b) {
    return a.moment == b.moment && a.frame == b.frame && a.slot == b.slot && a.id == b.id &&
           a.state == b.state;
}

std::string Text(const SlotChange& c) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "moment %u (frame %d) slot %d: id %d exists %d playing %d looping %d position %u length %u "
                  "volume %d pan %d",
                  c.moment, c.frame, c.slot, c.id, c.state.exists, c.state.playing, c.state.looping,
                  c.state.position, c.state.length, c.state.volume, c.state.pan);
    return text;
}

// The run's notes, kept in the child that plays it and written to a file at the end.
struct Notes {
    const PlatformBackend* inner = nullptr;
    PlatformBackend table{};
    bool noting = false;
    uint32_t moment = 0;
    SoundBufferId ids[SOUND_SLOT_COUNT] = {};
    SoundBufferState states[SOUND_SLOT_COUNT] = {};
    std::vector<SlotChange> changes;
};
Notes N;

void NoteSlots() {
    if (N.noting) return; // the query's own lock
    N.noting = true;
    ++N.moment;
    for (int slot = 0; slot < SOUND_SLOT_COUNT; ++slot) {
        SoundBufferId id = SoundTable().slots[slot];
        SoundBufferState state = QuerySoundBuffer(id);
        if (id == N.ids[slot] && state == N.states[slot]) continue;
        N.ids[slot] = id;
        N.states[slot] = state;
        N.changes.push_back({N.moment, HeadlessFramesShown(), slot, id, state});
    }
    N.noting = false;
}

// Every command locks the device, which first mixes up to the command's moment.
void NoteLock() {
    N.inner->lockSound();
    NoteSlots();
}
void NotePresent(const uint8_t* indices, const PaletteEntry* palette, bool isFrame) {
    N.inner->present(indices, palette, isFrame);
    if (isFrame) NoteSlots();
}

// In a child: the whole match as WinMain plays it, the journal left out and the notes taken.
[[noreturn]] void PlayMatch(const std::string& dir, int frames, bool audio) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    PlatformOptions& options = Platform();
    options = PlatformOptions{};
    options.headless = true;
    options.frames = frames;
    options.inputPath = "input.txt";
    if (audio) options.audioPath = "mixed.wav";
    std::string error;
    if (!LoadInputScript(&options, &error)) _exit(121);
    ChooseBackend(true);
    N.inner = &Backend();
    N.table = *N.inner;
    N.table.lockSound = NoteLock;
    N.table.present = NotePresent;
    InstallBackend(&N.table);
    WindowHandle window = CreateGameWindow(WindowProc);
    if (InitDisplay(window, SCREEN_WIDTH, SCREEN_HEIGHT) == 0) _exit(122);
    HideMousePointer();
    InitSound(window);
    InitJoystick(window);
    if (RunGame() != 1) _exit(123);
    std::FILE* file = std::fopen(audio ? "mixed.notes" : "silent.notes", "wb");
    if (!file ||
        std::fwrite(N.changes.data(), sizeof(SlotChange), N.changes.size(), file) != N.changes.size() ||
        std::fclose(file) != 0)
        _exit(124);
    _exit(0);
}

std::vector<SlotChange> Play(const std::string& dir, int frames, bool audio) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) PlayMatch(dir, frames, audio);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string bytes = ReadFile(dir + (audio ? "/mixed.notes" : "/silent.notes"));
    std::vector<SlotChange> changes(bytes.size() / sizeof(SlotChange));
    if (!changes.empty()) std::memcpy(changes.data(), bytes.data(), changes.size() * sizeof(SlotChange));
    return changes;
}

TEST(SilentMix, EveryBufferMovesOnAsTheMixMovesItOverAWholeMatchWithMusic) {
    ScriptedMatch match = WholeMatchScript();
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/input.txt", match.script);
    std::string music = ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm");
    ASSERT_FALSE(music.empty());
    WriteFile(dir + "/Morvelin.sqm", music);

    std::vector<SlotChange> mixed = Play(dir, match.last, true);
    std::vector<SlotChange> silent = Play(dir, match.last, false);
    ASSERT_TRUE(FileExists(dir + "/mixed.wav"));
    EXPECT_FALSE(FileExists(dir + "/silent.wav"));

    // The match is one with music that plays out: voices sound, and sounds reach their ends.
    int voicesPlayed = 0, endsReached = 0, lastFrame = 0;
    std::vector<SoundBufferState> before(SOUND_SLOT_COUNT, SoundBufferState{});
    for (const SlotChange& c : mixed) {
        if (c.slot >= VOICE_SLOT_BASE && c.state.playing) ++voicesPlayed;
        const SoundBufferState& was = before[size_t(c.slot)];
        if (was.playing && was.position > 0 && !c.state.playing && c.state.position == 0) ++endsReached;
        before[size_t(c.slot)] = c.state;
        lastFrame = std::max(lastFrame, c.frame);
    }
    EXPECT_GT(voicesPlayed, 100);
    EXPECT_GT(endsReached, 100);
    EXPECT_GE(lastFrame, match.last - 1);

    size_t same = 0;
    while (same < mixed.size() && same < silent.size() && mixed[same] == silent[same])
        ++same;
    EXPECT_EQ(same, mixed.size()) << "mixed:  " << (same < mixed.size() ? Text(mixed[same]) : "none") << "\n"
                                  << "silent: " << (same < silent.size() ? Text(silent[same]) : "none");
    EXPECT_EQ(mixed.size(), silent.size());
    for (const char* name :
         {"/input.txt", "/Morvelin.sqm", "/MorBest.dat", "/mixed.wav", "/mixed.notes", "/silent.notes"})
        std::remove((dir + name).c_str());
    rmdir(dir.c_str());
}

} // namespace
