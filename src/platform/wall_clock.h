// The machine's own clock, for the back-ends whose time is the machine's.
#pragma once

// The seconds of the local time of day, 0..59.
int SystemLocalSeconds();
