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
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

struct SharedPicture {
    XShmSegmentInfo segment;
    XImage* image;
    bool attached;   // the server has the memory too
    bool withServer; // sent, and the server has not yet said it is done with it
};

struct X11Presenter {
    Display* display; // our own connection
    Window window;
    Visual* visual;
    int depth;
    GC gc;
    int completionEvent;
    SharedPicture pictures[2];
    int next;
    int scale; // of the pictures; 0: none made
    // Where the server can scale (XRender), the pictures stay 320 x 240: they go into a pixmap
    // of the server's, which it scales into the window.
    bool render;
    Pixmap pixmap;
    Picture source;
    Picture target;
    int renderScale; // of the source's transform; 0: none set
    int windowWidth;
    int windowHeight;
    PaletteEntry palette[256];
    uint32_t colours[256];
    bool coloursMade;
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

// Each palette entry as a pixel of the window's visual, made again only when the palette changed.
void KeepColours(const PaletteEntry* palette) {
    if (X.coloursMade && std::memcmp(palette, X.palette, sizeof X.palette) == 0) return;
    std::memcpy(X.palette, palette, sizeof X.palette);
    for (int i = 0; i < 256; ++i)
        X.colours[i] = Channel(palette[i].red, X.visual->red_mask) |
                       Channel(palette[i].green, X.visual->green_mask) |
                       Channel(palette[i].blue, X.visual->blue_mask);
    X.coloursMade = true;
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

Bool IsCompletion(Display*, XEvent* event, XPointer type) {
    return event->type == *reinterpret_cast<int*>(type);
}

void WaitUntilFree(const SharedPicture& picture) {
    while (picture.withServer) {
        XEvent event;
        XIfEvent(X.display, &event, IsCompletion, reinterpret_cast<XPointer>(&X.completionEvent));
        TakeCompletion(event);
    }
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

bool MakePictures(int scale) {
    FreePictures();
    for (SharedPicture& picture : X.pictures)
        if (!MakePicture(&picture, SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale)) {
            FreePictures();
            return false;
        }
    X.scale = scale;
    return true;
}

} // namespace

bool OpenX11Presenter(SDL_Window* window) {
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
    if (!MakePictures(1)) {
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
    return true;
}

bool X11PresenterOpen() {
    return X.display != nullptr;
}

void X11Present(SDL_Window* window, const uint8_t* indices, const PaletteEntry* palette, bool withBorder) {
    if (!X.display) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int scale = std::max(1, std::min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT));
    int pictureScale = X.render ? 1 : scale;
    if (pictureScale != X.scale && !MakePictures(pictureScale)) return;
    if (X.render && scale != X.renderScale) {
        // Each window pixel takes the picture's pixel under its centre.
        XFixed step = XDoubleToFixed(1.0 / scale);
        XTransform transform = {{{step, 0, 0}, {0, step, 0}, {0, 0, XDoubleToFixed(1.0)}}};
        XRenderSetPictureTransform(X.display, X.source, &transform);
        X.renderScale = scale;
    }
    if (width != X.windowWidth || height != X.windowHeight) withBorder = true;
    X.windowWidth = width;
    X.windowHeight = height;
    KeepColours(palette);

    CollectCompletions();
    if (X.pictures[X.next].withServer) X.next ^= 1;
    SharedPicture& picture = X.pictures[X.next];
    WaitUntilFree(picture); // only when the server is two frames behind
    X.next ^= 1;
    ConvertScaled32(indices, X.colours, pictureScale, reinterpret_cast<uint8_t*>(picture.image->data),
                    size_t(picture.image->bytes_per_line));
    int pictureWidth = SCREEN_WIDTH * scale;
    int pictureHeight = SCREEN_HEIGHT * scale;
    int left = (width - pictureWidth) / 2;
    int top = (height - pictureHeight) / 2;
    if (withBorder) {
        XSetForeground(X.display, X.gc, 0);
        XFillRectangle(X.display, X.window, X.gc, 0, 0, unsigned(width), unsigned(height));
    }
    if (X.render) {
        XShmPutImage(X.display, X.pixmap, X.gc, picture.image, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, True);
        XRenderComposite(X.display, PictOpSrc, X.source, None, X.target, 0, 0, 0, 0, left, top,
                         unsigned(pictureWidth), unsigned(pictureHeight));
    } else {
        XShmPutImage(X.display, X.window, X.gc, picture.image, 0, 0, left, top, unsigned(pictureWidth),
                     unsigned(pictureHeight), True);
    }
    picture.withServer = true;
    NoteFrameSent();
    XFlush(X.display);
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
