/*
 * Asks the back-end in force and returns its answer unchanged.
 */
#include "platform/joystick.h"

#include "platform/backend.h"

bool OpenFirstJoystick() {
    return Backend().openJoystick();
}
