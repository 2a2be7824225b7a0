// The browser back-end, on Emscripten's own interfaces: the picture through the palette into the
// page's canvas (the page scales it by a whole factor and centres it on black), the keys of the
// native game from the page's keyboard, the wall clock of the page, and our own mixer feeding Web
// Audio in short buffers scheduled just ahead on the audio clock. The game's loop stays as it is:
// the build is asyncified, so that each sleep of the frame wait gives the page back to the
// browser, which then runs its events, draws the canvas and plays the sound.
//
// Beside it, the headless back-end as in the native program (virtual clock, scripted input from
// the page's address), drawing each frame into the canvas and handing it to the page.
#include "platform/web/web_backend.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input_events.h"
#include "platform/run_options.h"
#include "platform/saved_file.h"
#include "platform/sound_mixer.h"
#include "platform/wall_clock.h"
#include "platform/web/web_controls.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>
#include <unistd.h>

// The page's side, in web_library.js.
extern "C" {
void morvelin_web_sleep(int ms); // gives the page to the browser for about ms milliseconds
// Gives the page to the browser until its clock (performance.now()) reaches `at`: one timer.
void morvelin_web_sleep_until(double at);
int morvelin_web_open_screen(); // 0: the page has no canvas to draw on
// `changed` 0: the picture is the one the canvas holds already.
void morvelin_web_show(const uint8_t* rgba, int isFrame, int changed);
void morvelin_web_hide_pointer();
void morvelin_web_closed();
void morvelin_web_file_stored(const char* name);
int morvelin_web_escape_is_browsers(); // 1: in full screen, or just left it
void morvelin_web_message(const char* text, const char* caption);
int morvelin_web_audio_open(int rate);
int morvelin_web_audio_wanted(int chunk); // frames to queue now; 0 while the browser holds sound back
void morvelin_web_audio_queue(const int16_t* samples, int frames);
void morvelin_web_audio_command(); // a sound command is given now
void morvelin_web_audio_close();
void morvelin_web_toggle_full_screen();
}

namespace {

// 128 frames (5.8 ms) a buffer, the page keeps about 20 ms queued: a restart is heard about that
// much later, plus the browser's own output delay. What a top-up mixes goes to the page at once.
constexpr int AUDIO_CHUNK_FRAMES = 128;
constexpr int AUDIO_SEND_FRAMES = 32 * AUDIO_CHUNK_FRAMES;

struct WebState {
    bool windowOpen;
    bool screenOpen;
    bool soundOpen;
    const char* lastError;
    double startMs;
    uint8_t shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    PaletteEntry palette[256];
    uint32_t rgba[SCREEN_WIDTH * SCREEN_HEIGHT]; // the canvas's bytes, R G B A in memory order
    int16_t mix[AUDIO_SEND_FRAMES * 2];
};

WebState Web;

// A pixel a word, through the palette turned into the canvas's words once (wasm is little-endian).
// A picture the canvas already holds is not put again: the title stands still for long stretches,
// and every put costs the browser a drawing and a compositing besides.
void Draw(int isFrame) {
    if (!Web.screenOpen) return;
    uint32_t words[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& c = Web.palette[i];
        words[i] = uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | 0xFF000000u;
    }
    uint32_t differs = 0;
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        uint32_t word = words[Web.shown[i]];
        differs |= word ^ Web.rgba[i];
        Web.rgba[i] = word;
    }
    morvelin_web_show(reinterpret_cast<const uint8_t*>(Web.rgba), isFrame, differs != 0);
}

// Keys by their place on the keyboard, as the native game takes scancodes. The keypad counts only
// with Num Lock on: the browser then names the key by its digit, without it by its cursor meaning.
// The top-row digits throw too, as the native game's default keys have it, for keyboards without
// a keypad.
GameKey GameKeyOf(const EmscriptenKeyboardEvent& event) {
    struct Code {
        const char* code;
        const char* numLockKey; // null: any
        GameKey key;
    };
    static const Code Codes[] = {
        {"Numpad1", "1", GameKey::Pad1},      {"Numpad2", "2", GameKey::Pad2},
        {"Numpad3", "3", GameKey::Pad3},      {"Space", nullptr, GameKey::Space},
        {"Escape", nullptr, GameKey::Escape}, {"ArrowUp", nullptr, GameKey::Up},
        {"KeyA", nullptr, GameKey::A},        {"KeyZ", nullptr, GameKey::Z},
        {"Digit1", nullptr, GameKey::Pad1},   {"Digit2", nullptr, GameKey::Pad2},
        {"Digit3", nullptr, GameKey::Pad3},
    };
    for (const Code& code : Codes) {
        if (std::strcmp(event.code, code.code) != 0) continue;
        if (code.numLockKey && std::strcmp(event.key, code.numLockKey) != 0) return GameKey::None;
        return code.key;
    }
    return GameKey::None;
}

// A key let go while the page has no focus is never seen, as a window without the focus never
// sees it: it stays held for the game until pressed and let go again.
void Press(GameKey key, bool down) {
    PushInputEvent(down ? InputKind::KeyDown : InputKind::KeyUp, key);
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // The conveniences of this port never reach the game's input words.
    if (std::strcmp(event->code, "Enter") == 0 || std::strcmp(event->code, "NumpadEnter") == 0) {
        if (!event->altKey) return EM_FALSE;
        if (down && !event->repeat) morvelin_web_toggle_full_screen();
        return EM_TRUE;
    }
    GameKey key = GameKeyOf(*event);
    if (key == GameKey::None) return EM_FALSE;
    if (key == GameKey::Escape && morvelin_web_escape_is_browsers()) return EM_FALSE;
    Press(key, down);
    return EM_TRUE; // SPACE and the arrows would scroll the page
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void*) {
    GameKey key = event->button == 0   ? GameKey::LeftButton
                  : event->button == 2 ? GameKey::RightButton
                                       : GameKey::None;
    if (key == GameKey::None) return EM_FALSE;
    Press(key, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
    return EM_FALSE; // the click also starts the sound
}

// Our mixer fills what the page wants queued; nothing is mixed while the browser holds the sound
// back (before the first key press or click), so the sounds of the start wait for it.
// The mix goes on in buffers of 128 frames as before; a top-up's buffers go in one message.
void TopUpSound() {
    if (!Web.soundOpen) return;
    int frames = morvelin_web_audio_wanted(AUDIO_CHUNK_FRAMES);
    while (frames > 0) {
        int sent = 0;
        while (frames > 0 && sent < AUDIO_SEND_FRAMES) {
            int n = frames < AUDIO_CHUNK_FRAMES ? frames : AUDIO_CHUNK_FRAMES;
            MixStereo(Web.mix + 2 * sent, static_cast<uint32_t>(n));
            sent += n;
            frames -= n;
        }
        morvelin_web_audio_queue(Web.mix, sent);
    }
}

uint32_t WebTicks() {
    // The tick counter wraps as the original's does.
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now() - Web.startMs));
}

void WebSleep(int ms) {
    TopUpSound();
    morvelin_web_sleep(ms);
    TopUpSound();
}

void WebFrameWaitTurn() {
    TopUpSound();
}

// One timer to the instant the tick comes, the sound topped up on both sides of it: the page is
// the browser's for the whole wait (waking in short dozes cost more than drawing the frame). A
// timer a little late costs nothing while it lands within the tick's millisecond, which is what
// the game's clock counts.
void WebSleepUntilTick(uint32_t tick) {
    for (;;) {
        TopUpSound();
        uint32_t ahead = tick - WebTicks();
        if (ahead == 0 || ahead > FRAME_WAIT_LIMIT_MS) return; // come, or long gone
        morvelin_web_sleep_until(Web.startMs + tick);
    }
}

// The page's keys and the canvas's clicks come to the game while its window is open.
void ListenForInput(bool on) {
    const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(page, nullptr, EM_TRUE, on ? OnKey : nullptr);
    emscripten_set_keyup_callback(page, nullptr, EM_TRUE, on ? OnKey : nullptr);
    emscripten_set_mousedown_callback("#screen", nullptr, EM_TRUE, on ? OnMouse : nullptr);
    emscripten_set_mouseup_callback("#screen", nullptr, EM_TRUE, on ? OnMouse : nullptr);
}

bool WebCreateWindow() {
    Web.startMs = emscripten_get_now();
    ListenForInput(true);
    Web.windowOpen = true;
    return true;
}

void WebDestroyWindow() {
    if (!Web.windowOpen) return;
    ListenForInput(false);
    Web.windowOpen = false;
    morvelin_web_closed();
}

void WebPump() {
    // The key and mouse callbacks have put their events in the ring while the page was the
    // browser's; the pads are read here, once a frame's wait.
    PollWebGamepads();
}

bool WebOpenScreen(int, int) {
    Web.screenOpen = morvelin_web_open_screen() != 0;
    if (!Web.screenOpen) Web.lastError = "the page has no canvas";
    return Web.screenOpen;
}

void WebRefreshPalette(const PaletteEntry* palette) {
    std::memcpy(Web.palette, palette, sizeof Web.palette);
    Draw(0);
}

void WebPresent(const uint8_t* indices, const PaletteEntry* palette, bool isFrame) {
    std::memcpy(Web.shown, indices, sizeof Web.shown);
    std::memcpy(Web.palette, palette, sizeof Web.palette);
    Draw(isFrame ? 1 : 0);
}

void WebCloseScreen() {
    Web.screenOpen = false;
}

bool WebMessageBox(const char* text, const char* caption) {
    morvelin_web_message(text, caption);
    return true;
}

bool WebOpenSound() {
    Web.soundOpen = morvelin_web_audio_open(SOUND_SAMPLE_RATE) != 0;
    if (!Web.soundOpen) Web.lastError = "the browser offers no Web Audio";
    return Web.soundOpen;
}

void WebCloseSound() {
    if (Web.soundOpen) morvelin_web_audio_close();
    Web.soundOpen = false;
}

void Nothing() {}

bool WebSoundInfo(SoundDeviceInfo* info) {
    if (!Web.soundOpen) return false;
    *info = SoundDeviceInfo{"web audio", SOUND_SAMPLE_RATE, 2, AUDIO_CHUNK_FRAMES};
    return true;
}

bool No() {
    return false;
}

const char* WebLastError() {
    return Web.lastError ? Web.lastError : "";
}

// Headless in the page: every frame drawn into the canvas and handed to the page, which then gets
// the browser for a moment, so that it can show the run and take what it wants of the frames.
const PlatformBackend* Headless = nullptr; // the table this one builds on

void WebHeadlessPresent(const uint8_t* indices, const PaletteEntry* palette, bool isFrame) {
    Headless->present(indices, palette, isFrame);
    WebPresent(indices, palette, isFrame);
    if (isFrame) morvelin_web_sleep(0);
}

// The page's keys play a headless run too, beside its script, as its pads and touch controls do:
// a test holding the run after each frame plays them at the frames it chooses.
bool WebHeadlessCreateWindow() {
    ListenForInput(true);
    Web.windowOpen = true;
    return true;
}

const PlatformBackend WebBackend = {
    "web",
    WebTicks,
    SystemLocalSeconds,
    WebSleep,
    WebFrameWaitTurn,
    WebSleepUntilTick,
    nullptr, // the page's clock
    WebCreateWindow,
    WebDestroyWindow,
    morvelin_web_hide_pointer,
    WebPump,
    No, // an attached joystick is never read: none is asked for
    WebOpenScreen,
    WebPresent,
    WebRefreshPalette,
    WebCloseScreen,
    WebMessageBox,
    WebOpenSound,
    WebCloseSound,
    morvelin_web_audio_command, // one thread: the mixer runs between the game's own steps
    Nothing,
    WebSoundInfo,
    WebLastError,
};

} // namespace

void UseWebBackend() {
    SetSavedFileListener(morvelin_web_file_stored);
    ChooseBackendTable(&WebBackend);
}

// The page's close (another run asked for, a replay dropped on it): as the window's close command.
extern "C" EMSCRIPTEN_KEEPALIVE void morvelin_page_close() {
    PushInputEvent(InputKind::Close, GameKey::None);
}

void UseWebHeadlessBackend(const PlatformBackend& headless) {
    SetSavedFileListener(morvelin_web_file_stored);
    Headless = &headless;
    static PlatformBackend table = [] {
        PlatformBackend t = *Headless;
        t.name = "web-headless";
        t.createWindow = WebHeadlessCreateWindow;
        t.destroyWindow = WebDestroyWindow;
        t.present = WebHeadlessPresent;
        // The page's pads play a headless run too, read after the script's events of the frame.
        t.pump = [] {
            Headless->pump();
            PollWebGamepads();
        };
        t.openScreen = [](int width, int height) {
            return Headless->openScreen(width, height) && WebOpenScreen(width, height);
        };
        t.refreshPalette = WebRefreshPalette;
        return t;
    }();
    ChooseBackendTable(&table);
}

// Emscripten 3.1.6's C library lacks getrandom, which the saving of the player's files asks for
// fresh names; the page's own random numbers serve through getentropy.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int) {
    if (length > 256 || getentropy(buffer, length) != 0) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(length);
}

// Nor memfd_create, by which a --record run holds its bytes until the first frame: without it the
// old recording is emptied at once, as the journal does where the system has none.
extern "C" int memfd_create(const char*, unsigned int) {
    errno = ENOSYS;
    return -1;
}
