// The server's messages on standard error, each line starting "morvelin-scores: ".
#pragma once

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
