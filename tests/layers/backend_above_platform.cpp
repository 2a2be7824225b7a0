// Must not build: the back-end table is the back-ends' and the journal's alone (see tests/CMakeLists.txt).
#include "platform/backend.h"
