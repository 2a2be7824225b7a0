// The start-up order of the original entry: the window, the display (without which nothing
// runs), the pointer hidden, the sound and the joystick (whose absence the game bears), the game.
#include "entry/entry.h"

#include "entry/backend_choice.h"
#include "game/run_game.h"
#include "graphics/display.h"
#include "journal/journal.h"
#include "platform/palette.h"
#include "platform/run_options.h"
#include "platform/window.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "sound/sound_table.h"

int WinMain() {
    ChooseBackend(Platform().headless);
    InstallJournal();
    WindowHandle window = CreateGameWindow(WindowProc);
    if (InitDisplay(window, SCREEN_WIDTH, SCREEN_HEIGHT) == 0) {
        DestroyGameWindow(window);
        return 1; // no display: the box has told the player; this is no success
    }
    HideMousePointer();
    InitSound(window);
    InitJoystick(window);
    // RunGame comes back only once quit was seen; anything else would be a fault of ours.
    return RunGame() == 1 ? 0 : 1;
}
