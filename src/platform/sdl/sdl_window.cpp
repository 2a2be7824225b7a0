// The real back-end on SDL2: a borderless full-screen window (or an ordinary one), the picture
// scaled by the largest whole factor that fits and centred on black, keys turned into the
// virtual keys the game knows, and the wall clock.
//
// The window is the player's: it carries the game's icon, can be resized and maximised (the
// picture keeps the largest whole factor that fits), and its title says what the game cannot
// show in its own picture: a keypad ignored for want of Num Lock, a screenshot saved.
//
// The picture reaches the screen in one of two ways, each frame converted through the palette
// once. Drawn by the processor, it goes into memory shared with the X server, scaled on our side
// or by the server, whichever is quicker there, and only where it changed (x11_present), or where
// there is none it is scaled into the window's own surface, which SDL hands over as it is. Drawn
// by a graphics card, it goes into a 320 x 240 texture and the card scales it. Where SDL's OpenGL
// would be drawn by the processor after all (Mesa's llvmpipe, softpipe or swrast, as on any
// machine without a graphics card), the first way costs a fraction of the time and memory, so
// that is what "auto" takes there.
#include "platform/sdl/sdl_backend.h"

#include "platform/backend.h"
#include "platform/input_events.h"
#include "platform/palette_convert.h"
#include "platform/player_settings.h"
#include "platform/run_options.h"
#include "platform/screen.h"
#include "platform/sdl/focus_filter.h"
#include "platform/sdl/key_bindings.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x11_present.h"
#include "platform/virtual_pad.h"
#include "platform/wall_clock.h"
#include "platform/warn.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What "auto" found out about OpenGL in a child process, so that the game itself never loads
// a GL driver it will not use.
struct GlProbe {
    pid_t pid = -1;
    int pipe = -1; // the child writes GL_RENDERER here; -1: no probe running
};

struct SdlState {
    bool videoStarted;
    SDL_Window* window;
    bool coversScreen; // borderless over the whole screen, full screen where a window manager helps
    GlProbe probe;
    // The processor's way: the window's surface, and where the picture sits in it.
    bool useSurface;
    SDL_Surface* surface; // as last seen: SDL makes a new one when the size changes
    void* pixels;
    int width;
    int height;
    int scale;
    SDL_Rect picture;
    bool wholeSurface; // the next frame sends the black border as well
    // The graphics card's way.
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    // The palette the colours were made from, and each entry as a pixel of the surface or texture.
    PaletteEntry palette[256];
    uint32_t colours[256];
    bool coloursMade;
    SDL_Joystick* joystick;
    FocusState focus; // the game's view of the keyboard focus, for the releases it may see
    // The ordinary window's size before it went full screen (0 x 0 before it ever was a
    // window), which Alt+Enter gives back.
    int windowedWidth;
    int windowedHeight;
    // The title: the game's name, or the word on Num Lock until it comes on; a passing word
    // (a screenshot saved) over it until the tick `noticeUntil`.
    bool numLockNoted;
    bool noticeShown;
    uint32_t noticeUntil;
    // Watching a replay: the frame of how many, in the title a few times a second, and the
    // watcher's keys, which never reach the game (Tab held: faster; End: to the best match).
    bool watching;
    uint32_t watchFrame;
    uint32_t watchFrames;
    uint32_t watchTitleAt;
    bool fastHeld;
    bool skipAsked;
};

SdlState Sdl;

// The original's class and title ("DX_Game") named a class of its window system; here the window
// carries the game's name.
constexpr const char* WINDOW_TITLE = "Morvelin";
constexpr const char* WINDOW_CLASS = "morvelin";
// Plain ASCII: the game runs in the C locale, where Xlib cannot turn a dash of Unicode into the
// window's title and the title would stay as it was.
constexpr const char* NUM_LOCK_TITLE = "Morvelin - Num Lock is off: the keypad does not throw";
// How long the title says what F12 did.
constexpr uint32_t NOTICE_MS = 2000;
// A replay's frame count in the title: often enough to read as moving, seldom enough to cost the
// window manager nothing.
constexpr uint32_t WATCH_TITLE_MS = 250;
// Room left above the first window for the window manager's title bar and frame, which SDL can
// measure only once the window is shown: a 3 x window (720 px high) on a 768 px screen would
// reach under the panel or off the screen.
constexpr int FRAME_ALLOWANCE = 64;

uint32_t SdlTicks();

void ShowTitle() {
    if (!Sdl.window) return;
    if (Sdl.watching) {
        char title[96];
        std::snprintf(title, sizeof title, "%s - replay, frame %u of %u", WINDOW_TITLE, Sdl.watchFrame,
                      Sdl.watchFrames);
        SDL_SetWindowTitle(Sdl.window, title);
        return;
    }
    SDL_SetWindowTitle(Sdl.window, Sdl.numLockNoted ? NUM_LOCK_TITLE : WINDOW_TITLE);
}

// A word in the title for NOTICE_MS; the title as it was comes back in the pump.
void ShowNotice(const char* text) {
    if (!Sdl.window) return;
    char title[128];
    std::snprintf(title, sizeof title, "%s - %s", WINDOW_TITLE, text);
    SDL_SetWindowTitle(Sdl.window, title);
    Sdl.noticeShown = true;
    Sdl.noticeUntil = SdlTicks() + NOTICE_MS;
}

void EndNoticeWhenDue() {
    if (!Sdl.noticeShown || int32_t(SdlTicks() - Sdl.noticeUntil) < 0) return;
    Sdl.noticeShown = false;
    ShowTitle();
}

// The first keypad key ignored for want of Num Lock: the player is told why the dart did not
// fly, once, in the title and on standard error; the title goes back once Num Lock is on.
void NoteNumLockOff() {
    Sdl.numLockNoted = true;
    Warn("Num Lock is off: the keypad does not throw (switch Num Lock on, or set "
         "keypad_needs_numlock = no in the settings)");
    if (!Sdl.noticeShown) ShowTitle();
}

void NoteNumLockOn() {
    if (!Sdl.numLockNoted) return;
    Sdl.numLockNoted = false;
    if (!Sdl.noticeShown) ShowTitle();
}

// The desktop icon, for the title bar and the window switcher.
void SetIcon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(WindowIconRgba),
                                                           WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
                                                           WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(Sdl.window, icon); // SDL keeps a copy
    SDL_FreeSurface(icon);
}

// The largest whole factor of the picture that a window of this size holds; 0 when none.
int ScaleFitting(int width, int height) {
    return std::max(0, std::min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT));
}

// The scale of an ordinary window on the display. Asked by the settings, it is at most what the
// desktop's free area holds with a title bar; named on the command line, it stands unless the
// picture at that scale is larger than the screen itself, and then the free area decides.
int WindowScaleFor(int display, int asked, bool named) {
    SDL_Rect screen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SDL_GetDisplayBounds(display, &screen);
    SDL_Rect usable = screen;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = screen;
    int fitting = std::max(1, ScaleFitting(usable.w, usable.h - FRAME_ALLOWANCE));
    if (named && ScaleFitting(screen.w, screen.h) >= asked) return asked;
    int scale = std::min(asked, fitting);
    if (named)
        Warn("a window %d times the picture (%d x %d) is larger than the screen (%d x %d); %d times serves",
             asked, SCREEN_WIDTH * asked, SCREEN_HEIGHT * asked, screen.w, screen.h, scale);
    return scale;
}

// Alt+Enter: between full screen and an ordinary window, for the player's convenience.
void ToggleFullScreen() {
    if (!Sdl.window) return;
    if (Sdl.coversScreen) {
        Sdl.coversScreen = false;
        // The window as the player left it; from a full-screen start, the settings' scale.
        int width = Sdl.windowedWidth;
        int height = Sdl.windowedHeight;
        if (width <= 0 || height <= 0) {
            int scale = WindowScaleFor(SDL_GetWindowDisplayIndex(Sdl.window), PlayerSettings().scale, true);
            width = SCREEN_WIDTH * scale;
            height = SCREEN_HEIGHT * scale;
        }
        if (SDL_GetWindowFlags(Sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP)
            SDL_SetWindowFullscreen(Sdl.window, 0);
        SDL_SetWindowBordered(Sdl.window, SDL_TRUE);
        SDL_SetWindowResizable(Sdl.window, SDL_TRUE);
        SDL_SetWindowSize(Sdl.window, width, height);
        SDL_SetWindowPosition(Sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        SDL_GetWindowSize(Sdl.window, &Sdl.windowedWidth, &Sdl.windowedHeight);
        // Covering the screen by itself first, as at start-up, in case no window manager helps.
        SDL_Rect screen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(Sdl.window), &screen);
        SDL_SetWindowBordered(Sdl.window, SDL_FALSE);
        SDL_SetWindowPosition(Sdl.window, screen.x, screen.y);
        SDL_SetWindowSize(Sdl.window, screen.w, screen.h);
        if (X11WindowManagerRuns(Sdl.window))
            SDL_SetWindowFullscreen(Sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        Sdl.coversScreen = true;
    }
}

// F12: the picture on screen as "morvelin-NNN.png" in the current directory, and beside it at
// the window's whole factor; the title says which, or that none could be saved.
void SaveScreenshot() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(Sdl.window, &width, &height);
    int scale = std::max(1, ScaleFitting(width, height));
    // Only now: the frames themselves need no RGB picture.
    int n = SaveNumberedScreenshot(ShownPictureRgb(), scale);
    char text[64];
    if (n > 0) {
        char name[48];
        ScreenshotName(n, 1, name, sizeof name);
        std::snprintf(text, sizeof text, "saved %s", name);
    } else {
        std::snprintf(text, sizeof text, "the screenshot could not be saved");
    }
    ShowNotice(text);
}

// The window's surface as it is now: after every change of size SDL makes a new one, on which
// the picture takes the largest whole factor that fits, centred on black.
bool TakeSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(Sdl.window);
    if (!surface || surface->format->BytesPerPixel != 4) {
        Sdl.surface = nullptr;
        return false;
    }
    if (surface == Sdl.surface && surface->pixels == Sdl.pixels && surface->w == Sdl.width &&
        surface->h == Sdl.height)
        return true;
    Sdl.surface = surface;
    Sdl.pixels = surface->pixels;
    Sdl.width = surface->w;
    Sdl.height = surface->h;
    Sdl.scale = std::min(Sdl.width / SCREEN_WIDTH, Sdl.height / SCREEN_HEIGHT);
    Sdl.picture =
        SDL_Rect{(Sdl.width - SCREEN_WIDTH * Sdl.scale) / 2, (Sdl.height - SCREEN_HEIGHT * Sdl.scale) / 2,
                 SCREEN_WIDTH * Sdl.scale, SCREEN_HEIGHT * Sdl.scale};
    SDL_FillRect(Sdl.surface, nullptr, SDL_MapRGB(Sdl.surface->format, 0, 0, 0));
    Sdl.wholeSurface = true;
    Sdl.coloursMade = false; // the new surface may have another pixel format
    return true;
}

// Each palette entry as a pixel of the surface or texture, made again only when the palette changed.
void KeepColours(const PaletteEntry* palette) {
    if (Sdl.coloursMade && std::memcmp(palette, Sdl.palette, sizeof Sdl.palette) == 0) return;
    std::memcpy(Sdl.palette, palette, sizeof Sdl.palette);
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& c = palette[i];
        Sdl.colours[i] = Sdl.useSurface
                             ? SDL_MapRGB(Sdl.surface->format, c.red, c.green, c.blue)
                             : 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    }
    Sdl.coloursMade = true;
}

void DrawOnSurface(const uint8_t* indices, const PaletteEntry* palette) {
    if (!TakeSurface()) return;
    KeepColours(palette);
    // A window smaller than the picture shows only its black.
    if (Sdl.scale > 0) {
        if (SDL_MUSTLOCK(Sdl.surface)) SDL_LockSurface(Sdl.surface);
        uint8_t* pixels = static_cast<uint8_t*>(Sdl.surface->pixels);
        size_t pitch = size_t(Sdl.surface->pitch);
        ConvertScaled32(indices, Sdl.colours, Sdl.scale, pixels + Sdl.picture.y * pitch + Sdl.picture.x * 4,
                        pitch);
        if (SDL_MUSTLOCK(Sdl.surface)) SDL_UnlockSurface(Sdl.surface);
    }
    if (Sdl.wholeSurface || Sdl.scale == 0)
        SDL_UpdateWindowSurface(Sdl.window);
    else
        SDL_UpdateWindowSurfaceRects(Sdl.window, &Sdl.picture, 1);
    Sdl.wholeSurface = false;
}

void DrawWithRenderer(const uint8_t* indices, const PaletteEntry* palette) {
    if (!Sdl.renderer || !Sdl.texture) return;
    KeepColours(palette);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(Sdl.texture, nullptr, &pixels, &pitch) == 0) {
        ConvertScaled32(indices, Sdl.colours, 1, static_cast<uint8_t*>(pixels), size_t(pitch));
        SDL_UnlockTexture(Sdl.texture);
    }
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

void Draw(const uint8_t* indices, const PaletteEntry* palette) {
    if (X11PresenterOpen()) {
        X11Present(Sdl.window, indices, palette, Sdl.wholeSurface);
        Sdl.wholeSurface = false;
    } else if (Sdl.useSurface)
        DrawOnSurface(indices, palette);
    else
        DrawWithRenderer(indices, palette);
}

// The renderer asked for: the run's option, which the environment's MORVELIN_RENDERER overrides.
const char* RendererAskedFor() {
    const char* environment = SDL_getenv("MORVELIN_RENDERER");
    if (environment && *environment) return environment;
    return Platform().renderer.empty() ? "auto" : Platform().renderer.c_str();
}

// Where the X server's picture is scaled: the quicker way, timed, unless MORVELIN_X11_SCALING
// names one ("game" or "server"), for measuring each.
X11Scaling X11ScalingAskedFor() {
    const char* asked = SDL_getenv("MORVELIN_X11_SCALING");
    if (asked && SDL_strcmp(asked, "game") == 0) return X11Scaling::Game;
    if (asked && SDL_strcmp(asked, "server") == 0) return X11Scaling::Server;
    return X11Scaling::Measured;
}

bool NamesSoftwareRasteriser(const char* glRenderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (SDL_strcasestr(glRenderer, name) != nullptr) return true;
    return false;
}

// A graphics card shows itself as a device of the kernel's (/dev/dri, or NVIDIA's own). Without
// one, OpenGL can only be drawn by the processor, and nothing needs to be looked at.
bool GraphicsDeviceExists() {
    if (access("/dev/nvidiactl", F_OK) == 0) return true;
    DIR* devices = opendir("/dev/dri");
    if (!devices) return false;
    bool found = false;
    while (dirent* entry = readdir(devices))
        if (entry->d_name[0] != '.') found = true;
    closedir(devices);
    return found;
}

// In a child, before SDL starts here: the GL_RENDERER of an OpenGL context on a hidden window.
// The child loads the GL driver (tens of MiB) and ends; the game never does unless it uses GL.
void StartGlProbe() {
    int ends[2];
    if (pipe(ends) != 0) return;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (pid == 0) {
        close(ends[0]);
        // Whatever the driver says on the way is not the game's to show.
        if (!std::freopen("/dev/null", "w", stderr)) _exit(1);
        const char* name = "";
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        using GetString = const unsigned char* (*)(unsigned int);
        GetString getString =
            context ? reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")) : nullptr;
        const unsigned int GL_RENDERER_NAME = 0x1F01;
        const unsigned char* text = getString ? getString(GL_RENDERER_NAME) : nullptr;
        if (text) name = reinterpret_cast<const char*>(text);
        ssize_t written = write(ends[1], name, std::strlen(name));
        _exit(written >= 0 ? 0 : 1);
    }
    close(ends[1]);
    Sdl.probe = GlProbe{pid, ends[0]};
}

void StopGlProbe() {
    if (Sdl.probe.pipe < 0) return;
    close(Sdl.probe.pipe);
    kill(Sdl.probe.pid, SIGKILL);
    waitpid(Sdl.probe.pid, nullptr, 0);
    Sdl.probe = GlProbe{};
}

// What the probe found: true when OpenGL here is drawn by a graphics card. Waits a few seconds at
// most; a probe that finds nothing in time counts as no card.
bool GlHasGraphicsCard() {
    if (Sdl.probe.pipe < 0) return false;
    char name[256];
    size_t length = 0;
    pollfd wait{Sdl.probe.pipe, POLLIN, 0};
    for (;;) {
        if (poll(&wait, 1, 5000) <= 0) break;
        ssize_t got = read(Sdl.probe.pipe, name + length, sizeof name - 1 - length);
        if (got <= 0) break;
        length += size_t(got);
        if (length == sizeof name - 1) break;
    }
    name[length] = '\0';
    StopGlProbe();
    return length > 0 && !NamesSoftwareRasteriser(name);
}

// A renderer by its SDL name ("opengl", "opengles2", "software"), or SDL's first choice for null,
// which is refused when it turns out to be SDL's software renderer: that only draws into the
// window's surface by a longer road.
bool OpenRenderer(const char* name, int width, int height) {
    // Named by the game's own setting, it wins over SDL's variable.
    if (name) SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, name, SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // With vsync the flip waits for the screen, as the original's did; without, the frame wait
    // alone keeps the pace.
    Uint32 vsync = PlayerSettings().vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    Sdl.renderer = SDL_CreateRenderer(Sdl.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!Sdl.renderer && name && SDL_strcmp(name, "software") == 0)
        Sdl.renderer = SDL_CreateRenderer(Sdl.window, -1, SDL_RENDERER_SOFTWARE);
    SDL_RendererInfo info{};
    if (!name && Sdl.renderer && SDL_GetRendererInfo(Sdl.renderer, &info) == 0 &&
        SDL_strcmp(info.name, "software") == 0) {
        SDL_DestroyRenderer(Sdl.renderer);
        Sdl.renderer = nullptr;
    }
    if (!Sdl.renderer) return false;
    SDL_RenderSetLogicalSize(Sdl.renderer, width, height);
    SDL_RenderSetIntegerScale(Sdl.renderer, SDL_TRUE);
    Sdl.texture =
        SDL_CreateTexture(Sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (Sdl.texture) return true;
    SDL_DestroyRenderer(Sdl.renderer);
    Sdl.renderer = nullptr;
    return false;
}

bool OpenSurface() {
    // The window's own pixels in shared memory, not a texture of SDL's on an OpenGL of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Sdl.useSurface = true;
    Sdl.surface = nullptr;
    return TakeSurface();
}

// Our turns on the processor are short: a frame's work is some 0.2 ms. Asking the scheduler for
// a time slice about that long (Linux 6.12 and later; earlier kernels take the request and ignore
// it) lets the game's wake-up at a frame deadline come before a busy program's turn ends, instead
// of up to a scheduler tick after it, when every core is busy. Threads started later (the sound's)
// inherit it. Nothing privileged: the game's share of the processor stays as it was.
constexpr uint64_t TIME_SLICE_NS = 300000;
// A sleeper's wake-up may come late by the timer's slack, 50 us unless asked otherwise.
constexpr unsigned long TIMER_SLACK_NS = 1000;

// The first version of the kernel's record for sched_setattr, which the C library has no call for.
struct SchedulingRequest {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime; // for the ordinary policy: the time slice asked for
    uint64_t deadline;
    uint64_t period;
};

void AskForShortTurns() {
#if defined(__linux__) && defined(SYS_sched_setattr)
    SchedulingRequest request{};
    request.size = sizeof request;
    request.policy = SCHED_OTHER;
    request.nice = int32_t(getpriority(PRIO_PROCESS, 0)); // the player's nice stays
    request.runtime = TIME_SLICE_NS;
    syscall(SYS_sched_setattr, 0, &request, 0);
    prctl(PR_SET_TIMERSLACK, TIMER_SLACK_NS);
#endif
}

// Under load a short slice is not enough: a busy program's turn on each core still holds the
// game's wake-up back by up to a scheduler tick, now and then many (a lost throw). A real-time
// game thread wakes on time whatever ordinary programs run: taken ourselves where allowed (root,
// or RLIMIT_RTPRIO), just below the sound thread's, else asked of RealtimeKit through SDL, as a
// desktop's sound clients do; where neither answers the game plays on as an ordinary thread.
constexpr int GAME_THREAD_PRIORITY = 3;
// A real-time thread that spins would hold its core: the kernel ends the game after this much
// processor time without a sleep (a frame's work is some 0.2 ms; RealtimeKit asks for 200 ms).
constexpr rlim_t REAL_TIME_LIMIT_US = 200000;
// Long before that end, the kernel's warning (SIGXCPU) steps the game thread back to an ordinary
// turn, which the end never reaches: a long piece of work in a frame (F12's pictures, the best's
// replay written on a slow machine) costs a late frame, never the game and its best.
constexpr rlim_t REAL_TIME_WARNING_US = 100000;
// Awake this long without its frame's sleep (skipping through a replay, a stall), the game
// thread steps back to an ordinary turn until it sleeps again.
constexpr int64_t AWAKE_LIMIT_NS = 50000000;

int64_t MonotonicNs();

struct GameThreadTurns {
    bool realTime;  // the game thread runs real-time now
    bool ownTaking; // real-time was taken by us, and can be taken again without asking
    bool steppedBack;
    int64_t lastSleep; // the monotonic instant the last frame's sleep ended
};

GameThreadTurns Turns;

volatile sig_atomic_t GameThreadId = 0;
volatile sig_atomic_t SteppedBackByWarning = 0;

// SIGXCPU reaches whichever thread: it names the game thread by its id.
void OnRealTimeWarning(int) {
    sched_param param{};
    sched_setscheduler(static_cast<pid_t>(GameThreadId), SCHED_OTHER | SCHED_RESET_ON_FORK, &param);
    SteppedBackByWarning = 1;
}

bool RunsRealTime() {
    int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    return policy == SCHED_RR || policy == SCHED_FIFO;
}

// The fault limit first, lowered only: a player's stricter one stands.
void LimitRealTime() {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > REAL_TIME_LIMIT_US)
        limit.rlim_max = REAL_TIME_LIMIT_US;
    rlim_t warning = limit.rlim_max < REAL_TIME_WARNING_US * 2 ? limit.rlim_max / 2 : REAL_TIME_WARNING_US;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > warning) limit.rlim_cur = warning;
    setrlimit(RLIMIT_RTTIME, &limit);
    GameThreadId = static_cast<sig_atomic_t>(syscall(SYS_gettid));
    struct sigaction warned {};
    warned.sa_handler = OnRealTimeWarning;
    warned.sa_flags = SA_RESTART;
    sigemptyset(&warned.sa_mask);
    sigaction(SIGXCPU, &warned, nullptr);
}

// Threads and programs the game starts later begin ordinary (SCHED_RESET_ON_FORK).
bool TakeRealTime() {
    sched_param param{};
    param.sched_priority = GAME_THREAD_PRIORITY;
    return sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

void AskForPromptWakeUps() {
    Turns = GameThreadTurns{};
    LimitRealTime();
    if (TakeRealTime()) {
        Turns.ownTaking = true;
    } else {
        SDL_SetHintWithPriority(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1", SDL_HINT_DEFAULT);
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
        SDL_ClearError(); // no RealtimeKit: nothing to tell the player
        // On the way SDL sets the limit RealtimeKit asks for: ours, lower, stands again.
        LimitRealTime();
    }
    Turns.realTime = RunsRealTime();
    // Without real-time SDL may have raised the thread's nice instead; the player's nice stays.
    if (!Turns.realTime) AskForShortTurns();
    Turns.lastSleep = MonotonicNs();
}

// Back to an ordinary turn, with the short slice, while the game thread does not sleep.
void StepBackIfAwakeTooLong(int64_t now) {
    if (!Turns.realTime || now - Turns.lastSleep < AWAKE_LIMIT_NS) return;
    sched_param param{};
    if (sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &param) != 0) return;
    AskForShortTurns();
    Turns.realTime = false;
    Turns.steppedBack = true;
}

void TakeRealTimeAgain() {
    if (SteppedBackByWarning) {
        SteppedBackByWarning = 0;
        Turns.realTime = false;
        Turns.steppedBack = true;
    }
    if (!Turns.steppedBack) return;
    Turns.steppedBack = false;
    if (Turns.ownTaking) {
        if (TakeRealTime()) Turns.realTime = RunsRealTime();
        return;
    }
    if (SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) == 0) Turns.realTime = RunsRealTime();
    LimitRealTime();
}

bool SdlCreateWindow() {
    AskForShortTurns(); // before SDL starts any thread of its own
    // The window's class and application id match the desktop entry's StartupWMClass, so that
    // desktops show the game's icon for it; a player's own choice in these variables stands.
    setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", WINDOW_CLASS, 0);
    // Asked to choose, and with nothing that names the way already, OpenGL is looked at aside
    // while the window opens.
    const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
    if (SDL_strcmp(RendererAskedFor(), "auto") == 0 && !(driver && *driver) && GraphicsDeviceExists())
        StartGlProbe();
    // Probing the video drivers, SDL's Wayland says on standard error what it lacks even when X
    // answers; the failure, if any, is said once, by the game.
    HoldStandardErrorAside();
    int failed = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    RestoreStandardError();
    if (failed != 0) return false;
    // Without a screen SDL falls back to drawing nowhere; the game would run unseen forever.
    // That is no display, unless the player asked for such a driver by name.
    const char* video = SDL_GetCurrentVideoDriver();
    bool invisible = video && (SDL_strcmp(video, "offscreen") == 0 || SDL_strcmp(video, "dummy") == 0);
    if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_SetError("no display to show a window on");
        return false;
    }
    Sdl.videoStarted = true;
    Sdl.focus = FocusState{};
    // Gamepads are this version's way in; without SDL's controllers the keyboard serves alone.
    StartGamepads();
    int display = ChosenDisplay();
    Sdl.windowedWidth = 0;
    Sdl.windowedHeight = 0;
    Sdl.numLockNoted = false;
    Sdl.noticeShown = false;
    Sdl.watching = false;
    Sdl.fastHeld = false;
    Sdl.skipAsked = false;
    int scale = Platform().windowScale;
    if (scale > 0) {
        scale = WindowScaleFor(display, scale, Platform().windowScaleNamed);
        Sdl.window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                      SDL_WINDOWPOS_CENTERED_DISPLAY(display), SCREEN_WIDTH * scale,
                                      SCREEN_HEIGHT * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!Sdl.window) return false;
        SetIcon();
        SDL_ShowWindow(Sdl.window);
        AskForPromptWakeUps(); // after SDL's own threads started: they stay ordinary
        return true;
    }
    // Like the original's popup: borderless, at the corner, the size of the screen, so that it
    // covers the screen even where no window manager acts on the full-screen request.
    SDL_Rect screen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SDL_GetDisplayBounds(display, &screen);
    Sdl.window = SDL_CreateWindow(WINDOW_TITLE, screen.x, screen.y, screen.w, screen.h,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!Sdl.window) return false;
    SetIcon();
    if (X11WindowManagerRuns(Sdl.window)) SDL_SetWindowFullscreen(Sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(Sdl.window);
    Sdl.coversScreen = true;
    AskForPromptWakeUps();
    return true;
}

void SdlDestroyWindow() {
    // The close's work (saving, SDL's shutting down) is no frame's: done as an ordinary thread.
    Turns.lastSleep = 0;
    StepBackIfAwakeTooLong(AWAKE_LIMIT_NS);
    Turns.steppedBack = false;
    StopGlProbe(); // a probe whose answer nobody came for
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

// The wall clock's milliseconds count from the first reading, on the monotonic clock that the
// frame wait sleeps on, so that tick n begins at a known instant: Epoch + n ms.
int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t Epoch() {
    static const int64_t epoch = MonotonicNs();
    return epoch;
}

uint32_t SdlTicks() {
    return static_cast<uint32_t>((MonotonicNs() - Epoch()) / 1000000);
}

void SdlSleepUntilTick(uint32_t tick) {
    int64_t sinceEpoch = MonotonicNs() - Epoch();
    uint64_t nowMs = uint64_t(sinceEpoch / 1000000);
    uint32_t ahead = tick - static_cast<uint32_t>(nowMs);
    if (ahead == 0 || ahead > FRAME_WAIT_LIMIT_MS) return; // come, or long gone
    // Against the absolute deadline, which never wakes early. No final stretch awake: its
    // spinning would spend the short time slice (AskForShortTurns) before the frame's work.
    int64_t deadline = Epoch() + int64_t(nowMs + ahead) * 1000000;
    timespec at{time_t(deadline / 1000000000), long(deadline % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
    Turns.lastSleep = MonotonicNs();
    TakeRealTimeAgain();
}

void SdlSleep(int ms) {
    SDL_Delay(static_cast<Uint32>(ms));
}

// The watcher's keys while a replay plays: true when the key was one of them.
bool WatcherKey(const SDL_KeyboardEvent& key) {
    if (!Sdl.watching) return false;
    if (key.keysym.scancode == SDL_SCANCODE_TAB) {
        Sdl.fastHeld = key.type == SDL_KEYDOWN;
        return true;
    }
    if (key.keysym.scancode == SDL_SCANCODE_END) {
        if (key.type == SDL_KEYDOWN && !key.repeat) Sdl.skipAsked = true;
        return true;
    }
    return false;
}

// Called by the journal at every pump of a replay in the window.
int SdlWatchReplay(uint32_t frame, uint32_t frames) {
    if (!Sdl.window) return 0;
    Sdl.watchFrame = frame;
    Sdl.watchFrames = frames;
    uint32_t now = SdlTicks();
    if (!Sdl.watching || (!Sdl.noticeShown && now - Sdl.watchTitleAt >= WATCH_TITLE_MS)) {
        Sdl.watching = true;
        Sdl.watchTitleAt = now;
        if (!Sdl.noticeShown) ShowTitle();
    }
    int wish = Sdl.fastHeld ? REPLAY_WISH_FAST : 0;
    if (Sdl.skipAsked) wish |= REPLAY_WISH_TO_BEST;
    Sdl.skipAsked = false;
    return wish;
}

// What the focus filter needs to know of an event.
SeenInput SeenOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        return SeenInput::KeyDown;
    case SDL_KEYUP:
        return SeenInput::KeyUp;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return SeenInput::FocusLost;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return SeenInput::FocusGained;
        return SeenInput::Other;
    default:
        return SeenInput::Other;
    }
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        PushInputEvent(InputKind::Close, GameKey::None);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) PushInputEvent(InputKind::Close, GameKey::None);
        // Tab's release may never come without the focus.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Sdl.fastHeld = false;
        // An uncovered or resized window needs its border again.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            Sdl.wholeSurface = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym& key = event.key.keysym;
        bool down = event.type == SDL_KEYDOWN;
        if (WatcherKey(event.key)) break;
        if (key.scancode == SDL_SCANCODE_F4 && (key.mod & KMOD_ALT)) {
            if (down) PushInputEvent(InputKind::Close, GameKey::None);
            break;
        }
        // The keys as the settings bind them; the conveniences never reach the game's words.
        int convenience = TranslateKey(key.scancode, key.mod, down, event.key.repeat != 0);
        if (convenience == INPUT_FULLSCREEN) ToggleFullScreen();
        if (convenience == INPUT_SCREENSHOT) SaveScreenshot();
        if (convenience == KEYPAD_WITHOUT_NUM_LOCK) NoteNumLockOff();
        if (key.mod & KMOD_NUM) NoteNumLockOn();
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

void SdlPumpInput() {
    if (!Sdl.videoStarted) return;
    StepBackIfAwakeTooLong(MonotonicNs());
    SdlKeepSoundAlive();
    EndNoticeWhenDue();
    // Taken in batches, so that the releases SDL makes up as the focus goes, which come just
    // before the focus-lost event, are seen together with it.
    constexpr int BATCH = 256;
    static SDL_Event batch[BATCH];
    SeenInput seen[BATCH];
    bool pass[BATCH];
    SDL_PumpEvents();
    for (;;) {
        int count = SDL_PeepEvents(batch, BATCH, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (count <= 0) break;
        for (int i = 0; i < count; ++i)
            seen[i] = SeenOf(batch[i]);
        FilterFocusReleases(&Sdl.focus, seen, pass, count);
        for (int i = 0; i < count; ++i)
            if (pass[i]) HandleEvent(batch[i]);
        if (count < BATCH) break;
    }
}

bool SdlOpenScreen(int width, int height) {
    if (!Sdl.window) return false;
    const char* asked = RendererAskedFor();
    const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
    bool card = false;
    if (SDL_strcmp(asked, "auto") == 0) {
        if (driver && *driver)
            card = SDL_strcmp(driver, "software") != 0;
        else
            card = GlHasGraphicsCard();
        if (card && OpenRenderer(nullptr, width, height)) return true;
    } else if (SDL_strcmp(asked, "opengl") == 0 || SDL_strcmp(asked, "opengles2") == 0) {
        if (OpenRenderer(asked, width, height)) return true;
        std::fprintf(stderr, "no %s renderer (%s); drawing without it\n", asked, SDL_GetError());
    } else if (SDL_strcmp(asked, "software") != 0) {
        std::fprintf(stderr,
                     "unknown renderer \"%s\" (auto, software, opengl or opengles2); drawing without one\n",
                     asked);
    }
    Sdl.wholeSurface = true;
    if (OpenX11Presenter(Sdl.window, X11ScalingAskedFor()) || OpenSurface()) return true;
    // A surface of another depth than 32 bits: SDL's own renderer converts it.
    Sdl.useSurface = false;
    return OpenRenderer(nullptr, width, height) || OpenRenderer("software", width, height);
}

void SdlPresent(const uint8_t* indices, const PaletteEntry* palette) {
    Draw(indices, palette);
}

void SdlRefreshPalette(const PaletteEntry* palette) {
    Draw(ShownPictureIndices(), palette);
}

void SdlCloseScreen() {
    CloseX11Presenter();
    if (Sdl.texture) SDL_DestroyTexture(Sdl.texture);
    if (Sdl.renderer) SDL_DestroyRenderer(Sdl.renderer);
    Sdl.texture = nullptr;
    Sdl.renderer = nullptr;
    Sdl.surface = nullptr; // the window's own, gone with it
    Sdl.useSurface = false;
    Sdl.coloursMade = false;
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

// The blanking flips at release are shown like any picture.
void SdlPresentFrame(const uint8_t* indices, const PaletteEntry* palette, bool) {
    SdlPresent(indices, palette);
}

const PlatformBackend SdlBackend = {
    "sdl",
    SdlTicks,
    SystemLocalSeconds,
    SdlSleep,
    [] {}, // the wall clock moves by itself
    SdlSleepUntilTick,
    nullptr, // the wall clock
    SdlCreateWindow,
    SdlDestroyWindow,
    SdlHideMousePointer,
    SdlPumpInput,
    SdlOpenJoystick,
    SdlOpenScreen,
    SdlPresentFrame,
    SdlRefreshPalette,
    SdlCloseScreen,
    SdlMessageBox,
    SdlOpenSound,
    SdlCloseSound,
    SdlLockSound,
    SdlUnlockSound,
    SdlSoundInfo,
    SdlLastError,
    SdlWatchReplay,
};

const VirtualPad SdlVirtualPad = {AttachVirtualGamepad, SetVirtualGamepadButton, DetachVirtualGamepad,
                                  StopGamepads};

} // namespace

void UseSdlBackend() {
    ChooseBackendTable(&SdlBackend);
}

void UseSdlVirtualPad() {
    UseVirtualPad(&SdlVirtualPad);
}
