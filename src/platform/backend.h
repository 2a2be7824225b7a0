// What each back-end provides behind the platform calls. Only the platform layer includes this.
#pragma once

#include "platform/screen.h"
#include "platform/window.h"

#include <cstdint>

// Headless: virtual clock, scripted input, screen in memory.
uint32_t HeadlessTicks();
void HeadlessPumpInput();
bool HeadlessOpenScreen(int width, int height);
void HeadlessPresent(const uint8_t* indices, const PaletteEntry* palette, bool isFrame);

// SDL2: the real window, keyboard, clock and screen.
bool SdlCreateWindow();
void SdlDestroyWindow();
void SdlHideMousePointer();
uint32_t SdlTicks();
int SdlLocalSeconds();
void SdlSleep(int ms);
// Sleeps until the tick counter reaches `tick`; returns at once when it is there or behind.
void SdlSleepUntilTick(uint32_t tick);
constexpr uint32_t FRAME_WAIT_LIMIT_MS = 1000; // a tick further ahead than this counts as passed
void SdlPumpInput();
bool SdlOpenScreen(int width, int height);
void SdlPresent(const uint8_t* indices, const PaletteEntry* palette);
void SdlRefreshPalette(const PaletteEntry* palette);
void SdlCloseScreen();
bool SdlMessageBox(const char* text, const char* caption);
bool SdlOpenJoystick();

// Shared by both: the indices of the picture last shown, as kept by the screen.
const uint8_t* ShownPictureIndices();
// Queues a message from back-end input (key, mouse, close command).
void QueueInputMessage(uint32_t message, uintptr_t wParam);
