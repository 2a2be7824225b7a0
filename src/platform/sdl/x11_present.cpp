#include "platform/sdl/x11_present.h"

#include "platform/frame_log.h"
#include "platform/palette_convert.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

struct SharedPicture {
    XShmSegmentInfo segment;
    XImage* image;
    bool attached;   // the server has the memory too
    bool withServer; // sent, and the server has not yet said it is done with it
};

// How many black pictures are timed each way at the start, taking turns; the least of each counts.
constexpr int TRIAL_PICTURES = 2;
// The picture at the window's size is the game's largest piece of memory: above a factor of 3
// the server scales, where it can, whatever the timing said.
constexpr int SCALED_HERE_MAX = 3;

struct X11Presenter {
    Display* display; // our own connection
    Window window;
    Visual* visual;
    int depth;
    GC gc;
    int completionEvent;
    // Scaled here, one picture of the window's size; scaled by the server, two of the game's
    // size take turns (the server's own pixmap holds what it shows).
    SharedPicture pictures[2];
    int pictureCount;
    int next;
    int scale;   // of the pictures; 0: none made
    bool render; // the server has XRender
    Pixmap pixmap;
    Picture source;
    Picture target;
    int renderScale;    // of the source's transform; 0: none set
    X11Scaling way;     // Game or Server once open
    X11Scaling lastWay; // of the last picture sent: Measured before the first
    bool borderDue;     // asked for by a frame that could not be sent
    int windowWidth;
    int windowHeight;
    PaletteEntry palette[256];
    uint32_t colours[256];
    bool coloursMade;
    // The indices the window shows now; only the parts that differ from them are sent.
    uint8_t shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    bool shownValid;
};

X11Presenter X;
bool AttachFailed;

int NoteAttachError(Display*, XErrorEvent*) {
    AttachFailed = true;
    return 0;
}

// One 8-bit channel placed under its mask of the window's visual.
uint32_t Channel(uint8_t value, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = __builtin_ctzl(mask);
    int bits = __builtin_popcountl(mask);
    uint32_t scaled = bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits);
    return (scaled << shift) & uint32_t(mask);
}

// Each palette entry as a pixel of the window's visual, made again only when the palette changed
// (then true).
bool KeepColours(const PaletteEntry* palette) {
    if (X.coloursMade && std::memcmp(palette, X.palette, sizeof X.palette) == 0) return false;
    std::memcpy(X.palette, palette, sizeof X.palette);
    for (int i = 0; i < 256; ++i)
        X.colours[i] = Channel(palette[i].red, X.visual->red_mask) |
                       Channel(palette[i].green, X.visual->green_mask) |
                       Channel(palette[i].blue, X.visual->blue_mask);
    X.coloursMade = true;
    return true;
}

void TakeCompletion(const XEvent& event) {
    const XShmCompletionEvent& done = reinterpret_cast<const XShmCompletionEvent&>(event);
    for (SharedPicture& picture : X.pictures)
        if (picture.attached && picture.segment.shmseg == done.shmseg) picture.withServer = false;
}

// The server's word for every picture it has finished with, as far as it has come in.
void CollectCompletions() {
    XEvent event;
    while (XCheckTypedEvent(X.display, X.completionEvent, &event))
        TakeCompletion(event);
}

void FreePicture(SharedPicture* picture) {
    if (picture->attached) XShmDetach(X.display, &picture->segment);
    if (picture->segment.shmaddr && picture->segment.shmaddr != reinterpret_cast<char*>(-1))
        shmdt(picture->segment.shmaddr);
    if (picture->image) {
        picture->image->data = nullptr; // the shared memory's, not the image's
        XDestroyImage(picture->image);
    }
    *picture = SharedPicture{};
}

void FreePictures() {
    // The server reads a picture until it says it is done: nothing goes before that.
    XSync(X.display, False);
    for (SharedPicture& picture : X.pictures)
        FreePicture(&picture);
    XSync(X.display, False);
    X.scale = 0;
}

bool MakePicture(SharedPicture* picture, int width, int height) {
    *picture = SharedPicture{};
    picture->image = XShmCreateImage(X.display, X.visual, unsigned(X.depth), ZPixmap, nullptr,
                                     &picture->segment, unsigned(width), unsigned(height));
    if (!picture->image || picture->image->bits_per_pixel != 32) return false;
    picture->segment.shmid =
        shmget(IPC_PRIVATE, size_t(picture->image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (picture->segment.shmid < 0) return false;
    picture->segment.shmaddr = static_cast<char*>(shmat(picture->segment.shmid, nullptr, 0));
    // Gone once both sides let go of it, however the game ends.
    shmctl(picture->segment.shmid, IPC_RMID, nullptr);
    if (picture->segment.shmaddr == reinterpret_cast<char*>(-1)) return false;
    picture->image->data = picture->segment.shmaddr;
    picture->segment.readOnly = False;
    // A server elsewhere cannot attach our memory: its error is caught here, not fatal.
    AttachFailed = false;
    XErrorHandler previous = XSetErrorHandler(NoteAttachError);
    bool asked = XShmAttach(X.display, &picture->segment);
    XSync(X.display, False);
    XSetErrorHandler(previous);
    picture->attached = asked && !AttachFailed;
    return picture->attached;
}

bool MakePictures(int scale, int count) {
    FreePictures();
    for (int i = 0; i < count; ++i)
        if (!MakePicture(&X.pictures[i], SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale)) {
            FreePictures();
            return false;
        }
    X.scale = scale;
    X.pictureCount = count;
    X.next = 0;
    return true;
}

// The largest whole factor at which the picture fits the window, at least 1.
int WholeScale(int width, int height) {
    return std::max(1, std::min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT));
}

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Sends `parts` of the picture just converted into `picture`, scaled here or by the server.
void SendParts(const SharedPicture& picture, X11Scaling way, const PicturePart* parts, int count, int scale,
               int left, int top) {
    for (int i = 0; i < count; ++i) {
        const PicturePart& part = parts[i];
        int x = part.left & ~3;
        int width = ((part.right + 3) & ~3) - x;
        int height = part.bottom - part.top;
        bool last = i + 1 == count;
        if (way == X11Scaling::Server)
            XShmPutImage(X.display, X.pixmap, X.gc, picture.image, x, part.top, x, part.top, unsigned(width),
                         unsigned(height), last);
        else
            XShmPutImage(X.display, X.window, X.gc, picture.image, x * scale, part.top * scale,
                         left + x * scale, top + part.top * scale, unsigned(width * scale),
                         unsigned(height * scale), last);
    }
    if (way != X11Scaling::Server) return;
    for (int i = 0; i < count; ++i) {
        const PicturePart& part = parts[i];
        int x = part.left & ~3;
        int width = ((part.right + 3) & ~3) - x;
        // The source's point under each window pixel is its place over the scale.
        XRenderComposite(X.display, PictOpSrc, X.source, None, X.target, x * scale, part.top * scale, 0, 0,
                         left + x * scale, top + part.top * scale, unsigned(width * scale),
                         unsigned((part.bottom - part.top) * scale));
    }
}

// Sets the source's transform for a scale: each window pixel takes the picture's pixel under its
// centre.
void KeepRenderScale(int scale) {
    if (scale == X.renderScale) return;
    XFixed step = XDoubleToFixed(1.0 / scale);
    XTransform transform = {{{step, 0, 0}, {0, step, 0}, {0, 0, XDoubleToFixed(1.0)}}};
    XRenderSetPictureTransform(X.display, X.source, &transform);
    X.renderScale = scale;
}

// Before the first frame: black pictures of the window's size sent each way in turn, each timed
// from its conversion to the server's having drawn it, and the quicker way kept for the run. The
// window is black until the first frame anyway. At the game's own size nothing is scaled.
X11Scaling TimeBothWays(SDL_Window* window) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int scale = WholeScale(width, height);
    if (scale > SCALED_HERE_MAX) return X11Scaling::Server;
    if (scale == 1 || !MakePictures(scale, 1)) return X11Scaling::Game;
    static const uint8_t black[SCREEN_WIDTH * SCREEN_HEIGHT] = {};
    static const uint32_t colours[256] = {};
    const PicturePart whole{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    int left = (width - SCREEN_WIDTH * scale) / 2;
    int top = (height - SCREEN_HEIGHT * scale) / 2;
    KeepRenderScale(scale);
    int64_t quickest[2] = {0, 0};
    for (int i = 0; i < 2 * TRIAL_PICTURES; ++i) {
        X11Scaling way = i % 2 == 0 ? X11Scaling::Game : X11Scaling::Server;
        SharedPicture& picture = X.pictures[0];
        int64_t start = NowNs();
        ConvertScaled32Part(black, colours, way == X11Scaling::Server ? 1 : scale, whole,
                            reinterpret_cast<uint8_t*>(picture.image->data),
                            size_t(picture.image->bytes_per_line));
        SendParts(picture, way, &whole, 1, scale, left, top);
        XSync(X.display, False);
        int64_t ns = NowNs() - start;
        int64_t& least = quickest[i % 2];
        if (least == 0 || ns < least) least = ns;
    }
    // Each put asked for its completion: the server is done with them all after the sync.
    XSync(X.display, True);
    return quickest[1] < quickest[0] ? X11Scaling::Server : X11Scaling::Game;
}
} // namespace

bool OpenX11Presenter(SDL_Window* window, X11Scaling scaling) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    X = X11Presenter{};
    X.display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (!X.display) return false;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(X.display) ||
        !XGetWindowAttributes(X.display, info.info.x11.window, &attributes) || attributes.depth < 24 ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
        XCloseDisplay(X.display);
        X.display = nullptr;
        return false;
    }
    X.window = info.info.x11.window;
    X.visual = attributes.visual;
    X.depth = attributes.depth;
    X.gc = XCreateGC(X.display, X.window, 0, nullptr);
    X.completionEvent = XShmGetEventBase(X.display) + ShmCompletion;
    if (!MakePictures(1, 1)) {
        CloseX11Presenter();
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    XRenderPictFormat* format = XRenderFindVisualFormat(X.display, X.visual);
    if (XRenderQueryExtension(X.display, &eventBase, &errorBase) &&
        XRenderQueryVersion(X.display, &major, &minor) && (major > 0 || minor >= 6) && format) {
        X.pixmap = XCreatePixmap(X.display, X.window, SCREEN_WIDTH, SCREEN_HEIGHT, unsigned(X.depth));
        X.source = XRenderCreatePicture(X.display, X.pixmap, format, 0, nullptr);
        X.target = XRenderCreatePicture(X.display, X.window, format, 0, nullptr);
        XRenderSetPictureFilter(X.display, X.source, FilterNearest, nullptr, 0);
        X.render = true;
    }
    X.way = X.render ? scaling : X11Scaling::Game;
    if (X.way == X11Scaling::Measured) X.way = TimeBothWays(window);
    X.lastWay = X11Scaling::Measured;
    return true;
}

X11Scaling X11ScalingInUse() {
    return X.way;
}

bool X11PresenterOpen() {
    return X.display != nullptr;
}

void X11Present(SDL_Window* window, const uint8_t* indices, const PaletteEntry* palette, bool withBorder) {
    if (!X.display) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int scale = WholeScale(width, height);
    X11Scaling way = X.way;
    if (X.render && scale > SCALED_HERE_MAX) way = X11Scaling::Server;
    bool server = way == X11Scaling::Server;
    int pictureScale = server ? 1 : scale;
    int pictureCount = server ? 2 : 1;
    if ((pictureScale != X.scale || pictureCount != X.pictureCount) &&
        !MakePictures(pictureScale, pictureCount))
        return;
    if (server) KeepRenderScale(scale);
    if (width != X.windowWidth || height != X.windowHeight) withBorder = true;
    X.windowWidth = width;
    X.windowHeight = height;
    // What must go whole stays due until it has gone.
    if (KeepColours(palette) || X.lastWay != way) X.shownValid = false;
    X.borderDue = X.borderDue || withBorder;
    if (X.borderDue) X.shownValid = false;

    // A picture the server still reads is not touched, and the game never waits for the server:
    // this frame is then not sent, and the next sends what changed since the last one sent.
    CollectCompletions();
    if (X.pictureCount == 2 && X.pictures[X.next].withServer) X.next ^= 1;
    SharedPicture& picture = X.pictures[X.pictureCount == 2 ? X.next : 0];
    if (picture.withServer) return;

    PicturePart parts[CHANGED_PARTS_MAX];
    int count = 1;
    parts[0] = PicturePart{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    if (X.shownValid) count = ChangedParts(X.shown, indices, parts);
    if (count == 0) {
        NoteFrameSent(); // the window shows this frame already
        return;
    }
    if (X.pictureCount == 2) X.next ^= 1;
    uint8_t* pixels = reinterpret_cast<uint8_t*>(picture.image->data);
    size_t pitch = size_t(picture.image->bytes_per_line);
    for (int i = 0; i < count; ++i)
        ConvertScaled32Part(indices, X.colours, server ? 1 : scale, parts[i], pixels, pitch);
    int left = (width - SCREEN_WIDTH * scale) / 2;
    int top = (height - SCREEN_HEIGHT * scale) / 2;
    if (X.borderDue) {
        XSetForeground(X.display, X.gc, 0);
        XFillRectangle(X.display, X.window, X.gc, 0, 0, unsigned(width), unsigned(height));
    }
    SendParts(picture, way, parts, count, scale, left, top);
    picture.withServer = true;
    NoteFrameSent();
    XFlush(X.display);
    // The parts hold all that changed.
    for (int i = 0; i < count; ++i)
        for (int y = parts[i].top; y < parts[i].bottom; ++y)
            std::memcpy(X.shown + y * SCREEN_WIDTH + parts[i].left,
                        indices + y * SCREEN_WIDTH + parts[i].left, size_t(parts[i].right - parts[i].left));
    X.shownValid = true;
    X.borderDue = false;
    X.lastWay = way;
}

bool X11WindowManagerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

void X11PresenterSync() {
    if (X.display) XSync(X.display, False);
}

void CloseX11Presenter() {
    if (!X.display) return;
    if (X.render) {
        XRenderFreePicture(X.display, X.source);
        XRenderFreePicture(X.display, X.target);
        XFreePixmap(X.display, X.pixmap);
    }
    FreePictures();
    XFreeGC(X.display, X.gc);
    XCloseDisplay(X.display);
    X = X11Presenter{};
}
