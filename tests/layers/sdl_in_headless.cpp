// Must not build: SDL is the SDL back-end's, not the headless one's (see tests/CMakeLists.txt).
#include <SDL.h>
