// The back-end of this run: SDL's window or the headless one natively, the page's or the headless
// one drawing into the canvas in the browser build.
#include "entry/backend_choice.h"

#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/web_backend.h"
#else
#include "platform/sdl/sdl_backend.h"
#endif

void ChooseBackend(bool headless) {
    Platform().headless = headless;
#ifdef __EMSCRIPTEN__
    if (headless)
        UseWebHeadlessBackend(HeadlessBackendTable());
    else
        UseWebBackend();
#else
    if (headless) {
        UseHeadlessBackend();
        UseSdlVirtualPad();
    } else {
        UseSdlBackend();
    }
#endif
}
