// Must not build: one back-end never reaches into another (see tests/CMakeLists.txt).
#include "platform/sdl/sdl_backend.h"
