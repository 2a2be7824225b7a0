// Must not build: the back-end table is private to the platform (see tests/CMakeLists.txt).
#include "platform/backend.h"
