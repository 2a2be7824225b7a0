// The spine the game runs in: the window procedure, the message pump, the frame close and the
// shutdown. It knows nothing of the game above it: the save at shutdown is a hook the game sets.
#pragma once

#include "shell/window.h"

#include <cstdint>

constexpr uint32_t FRAME_MS = 13; // the least length of a frame

intptr_t WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Dispatches every waiting message without blocking: 1 when the queue is empty, 0 when quit was taken.
int PumpMessages();
// Shows the frame, clears the back buffer and waits out the frame: 1 to go on, 0 when quit was seen.
int EndFrame(uint32_t frameStart);
// The close: the save hook (the best file), then the sound, the display and the window go.
void ShutdownGame(WindowHandle window);
// What ShutdownGame saves first; null (the default) saves nothing.
void SetShutdownSave(void (*save)());
// Saves now what ShutdownGame would save (the page keeps the best the moment it is raised, and
// when the tab goes); nothing before the hook is set.
void SaveNow();
// How many times ShutdownGame ran, for tests.
int ShutdownCount();
