// Must not build: the replay file is plain bytes and zlib, beneath the platform (see
// tests/CMakeLists.txt).
#include "platform/clock.h"
