// The game: everything is loaded once, then the title, and games with their result tables
// until quit.
#include "game/run_game.h"

#include "game/best_file.h"
#include "game/catalogue.h"
#include "game/play_watch.h"
#include "game/scenes.h"
#include "game/wipe.h"
#include "graphics/display.h"
#include "journal/journal.h"
#include "music/music_file.h"
#include "platform/clock.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "sound/sound_table.h"

namespace {

const uint32_t LaneKeys[LANE_COUNT] = {KEY_PAD1, KEY_PAD2, KEY_PAD3};

// Nothing loaded here is checked: what is missing is simply not seen or heard.
void StartUp(MatchState& match) {
    match.scene = SCENE_TITLE;
    match.gameIndex = 0;
    match.wipeMode = WIPE_NONE;
    for (int i = 0; i < LANE_COUNT; ++i)
        match.lanes[i].keyMask = LaneKeys[i];
    // The sheets take the colours of the palette in force, so "BACK" comes first.
    SetPaletteFromBitmap("BACK");
    for (const SheetLoad& sheet : SheetLoads)
        LoadBitmapSurface(sheet.name, sheet.width, sheet.height, sheet.slot);
    for (const SoundLoad& sound : EffectLoads)
        LoadWaveResource(sound.name, sound.slot);
    ReadBestFile();
    // Read at start, written at the close, whichever way the close comes.
    SetShutdownSave(WriteBestFile);
    match.musicLoop = 1;
    match.musicPlaying = 1;
    LoadMusicFile();
    match.musicPlayer.step = -1;
    for (const SoundLoad& drum : DrumLoads)
        LoadWaveResource(drum.name, drum.slot);
    PrepareMusic();
    match.musicPlayer.lastTick = GetTickCount();
    match.titleCounter = -19;
    for (uint8_t& dart : match.titleDarts)
        dart = 0;
    for (int32_t& score : match.gameScores)
        score = SCORE_NOT_PLAYED;
    PlaySoundSlot(SOUND_MORVELIN, PLAY_RESTART);
}

void RunScenes(MatchState& match) {
    for (;;) {
        while (match.scene == SCENE_TITLE) {
            TitleFrame(match);
            if (EndFrame(match.frameStart) == 0) return;
        }
        StartGame(match);
        WatchPlay(PlayMoment::GameStarts, match);
        while (match.scene == SCENE_PLAY) {
            PlayFrame(match);
            WatchPlay(PlayMoment::PlayFrame, match);
            if (EndFrame(match.frameStart) == 0) return;
        }
        StartResult(match);
        while (match.scene == SCENE_RESULT) {
            ResultFrame(match);
            WatchPlay(PlayMoment::ResultFrame, match);
            if (EndFrame(match.frameStart) == 0) return;
        }
    }
}

} // namespace

int RunGame() {
    MatchState match{};
    StartUp(match);
    RunScenes(match);
    // How the run ended, for its replay.
    uint8_t best[8];
    BestRecordBytes(best);
    JournalNoteEnd(match.gameScores, best);
    return 1;
}
