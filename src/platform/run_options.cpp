// The options of this run, in one place.
#include "platform/run_options.h"

PlatformOptions& Platform() {
    static PlatformOptions options;
    return options;
}
