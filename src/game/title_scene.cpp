#include "game/best_file.h"
#include "game/catalogue.h"
#include "game/numbers.h"
#include "game/scenes.h"
#include "game/wipe.h"
#include "graphics/blit.h"
#include "platform/clock.h"
#include "shell/input.h"
#include "sound/sound_table.h"

namespace {

// The counter starts at -19 and hits 0, 20 and 40 in the 19th, 39th and 59th frame: one dart each.
constexpr int8_t TITLE_COUNTER_END = 45;
constexpr int8_t TITLE_DART_INTERVAL = 20;

struct TitleDart {
    int32_t x;
    int32_t y;
};
constexpr TitleDart TitleDartPlaces[3] = {{42, 16}, {228, 16}, {42, 80}};

} // namespace

void TitleFrame(MatchState& match) {
    match.frameStart = GetTickCount();
    UpdateInputEdges();
    BlitClipped(View().ViewRect, 66, 40, TitleRect, SHEET_TITLE);
    if (match.titleCounter < TITLE_COUNTER_END) ++match.titleCounter;
    if (match.titleCounter % TITLE_DART_INTERVAL == 0) {
        match.titleDarts[match.titleCounter / TITLE_DART_INTERVAL] = 1;
        PlaySoundSlot(SOUND_SHOT1, PLAY_RESTART);
    }
    for (int i = 0; i < 3; ++i)
        if (match.titleDarts[i])
            BlitClipped(View().ViewRect, TitleDartPlaces[i].x, TitleDartPlaces[i].y, DartRect, SHEET_DART);
    BlitClipped(View().ViewRect, 42, 180, KeypadHelpRect, SHEET_MSG);
    BlitClipped(View().ViewRect, 88, 200, PressSpaceRect, SHEET_MSG);
    BlitClipped(View().ViewRect, 120, 120, BestLabelRect, SHEET_FIGURE);
    DrawSmallNumber(BestRecord().bestTotal, 160, 120);
    // No wipe here: the first game starts right after this frame.
    if (Input().KeyTrigger & KEY_SPACE) match.scene = SCENE_PLAY;
}
