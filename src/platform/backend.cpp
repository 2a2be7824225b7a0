// The table in force: the chosen back-end's, or a wrapper's around it; before any choice, a null
// back-end that has nothing to open.
#include "platform/backend.h"

namespace {

// Returning 0 keeps the clock readable before any choice, but it stands still, so a loop waiting
// for a later tick would not end.
uint32_t Zero() {
    return 0;
}
int ZeroSeconds() {
    return 0;
}
void Nothing() {}
void NothingWithMs(int) {}
void NothingWithTick(uint32_t) {}
void NothingPresented(const uint8_t*, const PaletteEntry*, bool) {}
void NothingWithPalette(const PaletteEntry*) {}
bool No() {
    return false;
}
bool NoScreen(int, int) {
    return false;
}
bool NoBox(const char*, const char*) {
    return false;
}
bool NoInfo(SoundDeviceInfo*) {
    return false;
}
const char* NotChosen() {
    return "no back-end was chosen";
}

// Two entries are null, setTicks here and watchReplay by its default, so callers must test those;
// the rest can be called unchecked, and the openers answer false.
const PlatformBackend NullBackend = {
    .name = "none",
    .ticks = Zero,
    .localSeconds = ZeroSeconds,
    .sleep = NothingWithMs,
    .frameWaitTurn = Nothing,
    .sleepUntilTick = NothingWithTick,
    .setTicks = nullptr,
    .createWindow = No,
    .destroyWindow = Nothing,
    .hideMousePointer = Nothing,
    .pump = Nothing,
    .openJoystick = No,
    .openScreen = NoScreen,
    .present = NothingPresented,
    .refreshPalette = NothingWithPalette,
    .closeScreen = Nothing,
    .messageBox = NoBox,
    .openSound = No,
    .closeSound = Nothing,
    .lockSound = Nothing,
    .unlockSound = Nothing,
    .soundInfo = NoInfo,
    .lastError = NotChosen,
};

// Neither table is owned or copied, so both must outlive their use. `chosen` is never null.
struct BackendChoice {
    const PlatformBackend* chosen;
    const PlatformBackend* installed; // a wrapper around the chosen one, or null
};

BackendChoice Choice = {&NullBackend, nullptr};

} // namespace

const PlatformBackend& Backend() {
    return Choice.installed ? *Choice.installed : *Choice.chosen;
}

// The wrapper goes too, since it was put around the previous choice; install one after choosing,
// not before.
void ChooseBackendTable(const PlatformBackend* backend) {
    Choice.chosen = backend ? backend : &NullBackend;
    Choice.installed = nullptr;
}

// A second wrapper replaces the first in this slot; `chosen` stays untouched beneath.
void InstallBackend(const PlatformBackend* backend) {
    Choice.installed = backend;
}
