#include "platform/joystick.h"

#include "platform/backend.h"
#include "platform/platform.h"

bool OpenFirstJoystick() {
    return !PlatformIsHeadless() && SdlOpenJoystick();
}
