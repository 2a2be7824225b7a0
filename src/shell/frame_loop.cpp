#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/input_events.h"
#include "shell/shell.h"

int PumpMessages() {
    PumpPlatformInput();
    InputEvent event;
    while (TakeInputEvent(&event))
        QueueInputEvent(event);
    Message message;
    while (PeekWaitingMessage()) {
        if (TakeMessage(&message) == 0) return 0;
        DispatchWindowMessage(&message);
    }
    return 1;
}

int EndFrame(uint32_t frameStart) {
    FlipScreen();
    ClearBackBuffer();
    // Each turn first lets the clock move (headless it moves 1 ms here, and only here), then pumps.
    for (;;) {
        FrameWaitTurn();
        if (PumpMessages() == 0) return 0;
        uint32_t elapsed = GetTickCount() - frameStart;
        if (elapsed >= FRAME_MS) return 1;
        // Waiting need not burn a core: asleep until the frame's last tick, then one more pump.
        SleepUntilTick(frameStart + FRAME_MS);
    }
}
