// The spine of the process: the entry, the window procedure, the message pump and the frame close.
#pragma once

#include "platform/window.h"

#include <cstdint>

constexpr uint32_t FRAME_MS = 13; // the least length of a frame

extern WindowHandle GameWindow;

// The process entry after the command line is read: returns the exit status.
int WinMain();
intptr_t WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Dispatches every waiting message without blocking: 1 when the queue is empty, 0 when quit was taken.
int PumpMessages();
// Shows the frame, clears the back buffer and waits out the frame: 1 to go on, 0 when quit was seen.
int EndFrame(uint32_t frameStart);
void ShutdownGame(WindowHandle window);
// How many times ShutdownGame ran, for tests.
int ShutdownCount();
