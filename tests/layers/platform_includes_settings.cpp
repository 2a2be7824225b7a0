// Must not build: the platform lies beneath the settings file (see tests/CMakeLists.txt).
#include "settings/settings_file.h"
