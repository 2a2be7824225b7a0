// Must not build: SDL belongs to the platform alone (see tests/CMakeLists.txt).
#include <SDL.h>
