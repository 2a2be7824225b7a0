#include "game/run_game.h"
#include "graphics/display.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "sound/sound_table.h"

WindowHandle GameWindow;

int WinMain() {
    GameWindow = CreateGameWindow(WindowProc);
    if (InitDisplay(GameWindow, SCREEN_WIDTH, SCREEN_HEIGHT) == 0) {
        DestroyGameWindow(GameWindow);
        return 1; // no display: the box has told the player; this is no success
    }
    HideMousePointer();
    InitSound(GameWindow);
    InitJoystick(GameWindow);
    RunGame();
    return 0;
}
