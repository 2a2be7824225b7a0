// The options of the run and the choice of the back-end: the only place that asks which one runs.
#include "platform/backend.h"
#include "platform/platform.h"

namespace {

struct BackendChoice {
    const PlatformBackend* chosen;
    const PlatformBackend* installed; // a wrapper around the chosen one, or null
};

BackendChoice Choice = {&HeadlessBackend, nullptr};

} // namespace

PlatformOptions& Platform() {
    static PlatformOptions options;
    return options;
}

void ChooseBackend(bool headless) {
    Platform().headless = headless;
#ifdef __EMSCRIPTEN__
    Choice.chosen = headless ? WebHeadlessBackend() : &WebBackend;
#else
    Choice.chosen = headless ? &HeadlessBackend : &SdlBackend;
#endif
    Choice.installed = nullptr;
}

const PlatformBackend& Backend() {
    return Choice.installed ? *Choice.installed : *Choice.chosen;
}

void InstallBackend(const PlatformBackend* backend) {
    Choice.installed = backend;
}
