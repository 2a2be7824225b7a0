// Must not build: the sound layer lies beneath the game (see tests/CMakeLists.txt).
#include "game/catalogue.h"
