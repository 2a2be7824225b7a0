// Must not build: the platform knows nothing of the replay file (see tests/CMakeLists.txt).
#include "replay/replay_tokens.h"
