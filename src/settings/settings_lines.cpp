// The settings file's lines, split by libinih.
#include "settings/settings_lines.h"

#include <ini.h>

int ParseSettingsLines(SettingsLineReader reader, void* stream, SettingsHandler handler, void* user) {
    return ini_parse_stream(reader, stream, handler, user);
}
