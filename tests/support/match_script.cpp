// The whole scripted match: each game's countdowns drawn by the game's own generator, so the
// darts come exactly when the lanes sound GO or a given number of frames after.
#include "support/match_script.h"

#include "entry/backend_choice.h"
#include "game/random.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace {

constexpr int AFTER_CLOSE = 22; // SPACE in frame t: the next scene begins in frame t + 22
const char* const LaneKey[3] = {"kp1", "kp2", "kp3"};

// The countdowns of a game whose play starts in frame `firstPlay`, on the headless clock (frame
// n reads 13 (n - 1) ms); the seed carries over from game to game as in the run.
void Countdowns(int firstPlay, int32_t* out) {
    ChooseBackend(true);
    HeadlessSetTicks(13u * static_cast<uint32_t>(firstPlay - 1));
    for (int i = 0; i < 3; ++i)
        out[i] = RandomRange(30, 400);
}

} // namespace

ScriptedMatch WholeMatchScript() {
    ScriptedMatch match;
    std::ostringstream script;
    auto tap = [&](int frame, const char* key) { script << frame << " tap " << key << "\n"; };
    ResetRandom();
    int32_t c[3];

    tap(70, "space");
    int p = 72; // game 0: three catches at GO
    Countdowns(p, c);
    int settled = 0;
    for (int i = 0; i < 3; ++i) {
        tap(p + c[i] - 1, LaneKey[i]);
        settled = std::max(settled, p + c[i]);
    }
    match.catchFrame = p + c[0] - 1;
    tap(settled + 2, "space");
    int result = settled + 2 + AFTER_CLOSE;
    tap(result + 40, "space");

    p = result + 40 + AFTER_CLOSE; // game 1: catches on the way down
    Countdowns(p, c);
    settled = 0;
    for (int i = 0; i < 3; ++i) {
        tap(p + c[i] + 5 * (i + 1) - 1, LaneKey[i]);
        settled = std::max(settled, p + c[i] + 5 * (i + 1));
    }
    tap(settled + 2, "space");
    result = settled + 2 + AFTER_CLOSE;
    tap(result + 40, "space");

    p = result + 40 + AFTER_CLOSE; // game 2: a catch, a bleeding wound and a drop
    Countdowns(p, c);
    tap(p + c[0] - 1, "kp1");
    tap(p + 1, "kp2");
    settled = std::max(p + c[0], p + c[2] + 25);
    tap(settled + 2, "space");
    match.resultFrame = settled + 2 + AFTER_CLOSE;
    tap(match.resultFrame + 60, "space");
    match.last = match.resultFrame + 60 + AFTER_CLOSE + 30; // into the next match
    match.script = script.str();
    return match;
}

ScriptedMatch ReactedMatchScript(int frames) {
    ScriptedMatch match;
    std::ostringstream script;
    auto tap = [&](int frame, const char* key) { script << frame << " tap " << key << "\n"; };
    ResetRandom();
    int32_t c[3];
    tap(70, "space");
    int p = 72;
    for (int game = 0; game < 3; ++game) {
        Countdowns(p, c);
        int settled = 0;
        for (int i = 0; i < 3; ++i) {
            tap(p + c[i] - 1 + frames, LaneKey[i]);
            settled = std::max(settled, p + c[i] + frames);
        }
        if (game == 0) match.catchFrame = p + c[0] - 1 + frames;
        tap(settled + 2, "space");
        int result = settled + 2 + AFTER_CLOSE;
        if (game == 2) match.resultFrame = result;
        tap(result + (game == 2 ? 60 : 40), "space");
        p = result + 40 + AFTER_CLOSE;
    }
    match.last = match.resultFrame + 60 + AFTER_CLOSE + 30;
    match.script = script.str();
    return match;
}
