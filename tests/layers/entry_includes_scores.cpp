// Must not build: the score board lies above the game's entry (see tests/CMakeLists.txt).
#include "scores/store.h"
