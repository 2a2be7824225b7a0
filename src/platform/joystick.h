// The first attached joystick, opened and never read.
#pragma once

bool OpenFirstJoystick();
