// For now a plain frame loop: a cleared screen until ESC or the close command.
#include "game/run_game.h"

#include "game/best_file.h"
#include "platform/clock.h"
#include "shell/input.h"
#include "shell/shell.h"

int RunGame() {
    ReadBestFile();
    for (;;) {
        uint32_t frameStart = GetTickCount();
        UpdateInputEdges();
        if (EndFrame(frameStart) == 0) return 1;
    }
}
