#include "platform/platform.h"

PlatformOptions& Platform() {
    static PlatformOptions options;
    return options;
}
