// Must not build: SDL belongs to the SDL back-end (see tests/CMakeLists.txt).
#include <SDL.h>
