// The settings file's lines split into sections and NAME = VALUE settings: libinih natively
// (settings_lines.cpp); the page, which has no libinih, reads the lines it writes itself
// (web/stand_ins/settings_page.cpp).
#pragma once

// Hands over the next line, ended by "\n", in `out` of `size` bytes; null at the end.
using SettingsLineReader = char* (*)(char* out, int size, void* stream);
// Called for each setting; a value of 0 stops the reading.
using SettingsHandler = int (*)(void* user, const char* section, const char* name, const char* value);

// Reads every line of `stream`, as libinih's ini_parse_stream: 0, or the number of the first line
// that is neither a setting, a [section], a comment nor empty.
int ParseSettingsLines(SettingsLineReader reader, void* stream, SettingsHandler handler, void* user);
