// Temporary directories for tests: each is made under $TMPDIR (or /tmp) and removed once the test
// that made it has passed; when it fails, the directory stays and its path is printed, so that
// what the game left can be looked at. A directory made outside a test (a suite's set-up) goes
// at the end of the run if the whole run passed.
#pragma once

#include <string>

// A fresh, empty directory, "" when none can be made.
std::string MakeTempDir();
