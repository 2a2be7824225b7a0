// The real back-end on SDL2: a borderless full-screen window (or an ordinary one), the picture
// scaled by the largest whole factor that fits and centred on black, keys turned into the
// virtual keys the game knows, and the wall clock.
#include "platform/backend.h"
#include "platform/gamepad.h"
#include "platform/input_bindings.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/sound_mixer.h"
#include "platform/warn.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace {

struct SdlState {
    bool videoStarted;
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    SDL_Joystick* joystick;
    uint8_t shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    PaletteEntry palette[256];
    uint32_t argb[SCREEN_WIDTH * SCREEN_HEIGHT];
};

SdlState Sdl;

// The original's class and title ("DX_Game") named a class of its window system; here the window
// carries the game's name.
constexpr const char* WINDOW_TITLE = "Morvelin";
constexpr const char* WINDOW_CLASS = "morvelin";

// Alt+Enter: between full screen and an ordinary window, for the player's convenience.
void ToggleFullScreen() {
    if (!Sdl.window) return;
    bool full = (SDL_GetWindowFlags(Sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (full) {
        int scale = PlayerSettings().scale;
        SDL_SetWindowFullscreen(Sdl.window, 0);
        SDL_SetWindowBordered(Sdl.window, SDL_TRUE);
        SDL_SetWindowSize(Sdl.window, SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale);
        SDL_SetWindowPosition(Sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        // Covering the screen by itself first, as at start-up, in case no window manager helps.
        SDL_Rect screen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(Sdl.window), &screen);
        SDL_SetWindowBordered(Sdl.window, SDL_FALSE);
        SDL_SetWindowPosition(Sdl.window, screen.x, screen.y);
        SDL_SetWindowSize(Sdl.window, screen.w, screen.h);
        SDL_SetWindowFullscreen(Sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

// F12: the picture on screen as "morvelin-NNN.png" in the current directory, the next free number.
void SaveScreenshot() {
    char name[32];
    for (int n = 1; n < 1000; ++n) {
        std::snprintf(name, sizeof name, "morvelin-%03d.png", n);
        struct stat info;
        if (stat(name, &info) == 0) continue;
        // Only now: the frames themselves need no RGB picture.
        StoreShownPicture(Sdl.shown, Sdl.palette);
        if (!WritePng(name, ShownPictureRgb(), SCREEN_WIDTH, SCREEN_HEIGHT)) Warn("cannot write %s", name);
        return;
    }
    Warn("no screenshot: morvelin-001.png to morvelin-999.png all exist");
}

void Draw() {
    if (!Sdl.renderer || !Sdl.texture) return;
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        const PaletteEntry& c = Sdl.palette[Sdl.shown[i]];
        Sdl.argb[i] = 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    }
    SDL_UpdateTexture(Sdl.texture, nullptr, Sdl.argb, SCREEN_WIDTH * 4);
    SDL_SetRenderDrawColor(Sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(Sdl.renderer);
    SDL_RenderCopy(Sdl.renderer, Sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(Sdl.renderer);
}

// The monitor of the settings, when there is one.
int ChosenDisplay() {
    int display = PlayerSettings().display;
    int count = SDL_GetNumVideoDisplays();
    if (display < count) return display;
    Warn("there is no display %d (%d found); the first one serves", display, count);
    return 0;
}

} // namespace

bool SdlCreateWindow() {
    // The window's class and application id match the desktop entry's StartupWMClass, so that
    // desktops show the game's icon for it; a player's own choice in these variables stands.
    setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", WINDOW_CLASS, 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // Without a screen SDL falls back to drawing nowhere; the game would run unseen forever.
    // That is no display, unless the player asked for such a driver by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_SetError("no display to show a window on");
        return false;
    }
    Sdl.videoStarted = true;
    // Gamepads are this version's way in; without SDL's controllers the keyboard serves alone.
    StartGamepads();
    int display = ChosenDisplay();
    int scale = Platform().windowScale;
    if (scale > 0) {
        Sdl.window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                      SDL_WINDOWPOS_CENTERED_DISPLAY(display), SCREEN_WIDTH * scale,
                                      SCREEN_HEIGHT * scale, SDL_WINDOW_SHOWN);
        return Sdl.window != nullptr;
    }
    // Like the original's popup: borderless, at the corner, the size of the screen, so that it
    // covers the screen even where no window manager acts on the full-screen request.
    SDL_Rect screen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SDL_GetDisplayBounds(display, &screen);
    Sdl.window = SDL_CreateWindow(WINDOW_TITLE, screen.x, screen.y, screen.w, screen.h,
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
    return Sdl.window != nullptr;
}

void SdlDestroyWindow() {
    if (Sdl.window) SDL_DestroyWindow(Sdl.window);
    Sdl.window = nullptr;
    // Nothing of SDL is used once the window is gone.
    if (Sdl.joystick) SDL_JoystickClose(Sdl.joystick);
    Sdl.joystick = nullptr;
    StopGamepads();
    SDL_Quit();
    Sdl.videoStarted = false;
}

void SdlHideMousePointer() {
    SDL_ShowCursor(SDL_DISABLE);
}

uint32_t SdlTicks() {
    return SDL_GetTicks();
}

int SdlLocalSeconds() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_sec % 60;
}

void SdlSleep(int ms) {
    SDL_Delay(static_cast<Uint32>(ms));
}

void SdlPumpInput() {
    if (!Sdl.videoStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            PushInputEvent(InputKind::Close, GameKey::None);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) PushInputEvent(InputKind::Close, GameKey::None);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& key = event.key.keysym;
            bool down = event.type == SDL_KEYDOWN;
            if (key.scancode == SDL_SCANCODE_F4 && (key.mod & KMOD_ALT)) {
                if (down) PushInputEvent(InputKind::Close, GameKey::None);
                break;
            }
            // The keys as the settings bind them; the conveniences never reach the game's words.
            int convenience = TranslateKey(key.scancode, key.mod, down, event.key.repeat != 0);
            if (convenience == INPUT_FULLSCREEN) ToggleFullScreen();
            if (convenience == INPUT_SCREENSHOT) SaveScreenshot();
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            InputKind kind = event.type == SDL_MOUSEBUTTONDOWN ? InputKind::KeyDown : InputKind::KeyUp;
            if (event.button.button == SDL_BUTTON_LEFT)
                PushInputEvent(kind, GameKey::LeftButton);
            else if (event.button.button == SDL_BUTTON_RIGHT)
                PushInputEvent(kind, GameKey::RightButton);
            break;
        }
        default:
            HandleGamepadEvent(event);
            break;
        }
    }
}

bool SdlOpenScreen(int width, int height) {
    if (!Sdl.window) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The settings' renderer; SDL_RENDER_DRIVER in the environment still wins.
    if (PlayerSettings().renderer != RENDERER_AUTO)
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, RendererName(PlayerSettings().renderer));
    // With vsync the flip waits for the screen, as the original's did; without, the frame wait
    // alone keeps the pace.
    Uint32 vsync = PlayerSettings().vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    Sdl.renderer = SDL_CreateRenderer(Sdl.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!Sdl.renderer) Sdl.renderer = SDL_CreateRenderer(Sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!Sdl.renderer) return false;
    SDL_RenderSetLogicalSize(Sdl.renderer, width, height);
    SDL_RenderSetIntegerScale(Sdl.renderer, SDL_TRUE);
    Sdl.texture =
        SDL_CreateTexture(Sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    return Sdl.texture != nullptr;
}

void SdlPresent(const uint8_t* indices, const PaletteEntry* palette) {
    SDL_memcpy(Sdl.shown, indices, sizeof Sdl.shown);
    SdlRefreshPalette(palette);
}

void SdlRefreshPalette(const PaletteEntry* palette) {
    SDL_memcpy(Sdl.palette, palette, sizeof Sdl.palette);
    Draw();
}

void SdlCloseScreen() {
    if (Sdl.texture) SDL_DestroyTexture(Sdl.texture);
    if (Sdl.renderer) SDL_DestroyRenderer(Sdl.renderer);
    Sdl.texture = nullptr;
    Sdl.renderer = nullptr;
}

bool SdlMessageBox(const char* text, const char* caption) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, Sdl.window) == 0;
}

bool SdlOpenJoystick() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    if (SDL_NumJoysticks() < 1) return false;
    Sdl.joystick = SDL_JoystickOpen(0);
    return Sdl.joystick != nullptr;
}

const char* SdlLastError() {
    return SDL_GetError();
}

namespace {

// The blanking flips at release are shown like any picture.
void SdlPresentFrame(const uint8_t* indices, const PaletteEntry* palette, bool) {
    SdlPresent(indices, palette);
}

} // namespace

const PlatformBackend SdlBackend =
    {
        "sdl",           SdlTicks,         SdlLocalSeconds,     SdlSleep,
        [] {}, // the wall clock moves by itself
        SdlCreateWindow, SdlDestroyWindow, SdlHideMousePointer, SdlPumpInput,
        SdlOpenJoystick, SdlOpenScreen,    SdlPresentFrame,     SdlRefreshPalette,
        SdlCloseScreen,  SdlMessageBox,    SdlOpenSound,        SdlCloseSound,
        SdlLockSound,    SdlUnlockSound,   SdlSoundInfo,        SdlLastError,
};
