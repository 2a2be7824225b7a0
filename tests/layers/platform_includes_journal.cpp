// Must not build: the platform lies beneath the journal, which wraps it (see tests/CMakeLists.txt).
#include "journal/journal.h"
