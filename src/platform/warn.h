// Every message of the game on standard error goes through here, so each starts "morvelin: ".
#pragma once

// printf-style; the line ends here.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
