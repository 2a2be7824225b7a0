// The virtual pad in use, if any.
#include "platform/virtual_pad.h"

namespace {

// Calls go through this borrowed table, which must outlive its use; while it is null, attaching
// reports false and the rest do nothing.
const VirtualPad* Pad = nullptr;

} // namespace

void UseVirtualPad(const VirtualPad* pad) {
    Pad = pad;
}

bool AttachVirtualPad() {
    return Pad && Pad->attach();
}

void SetVirtualPadButton(int button, bool down) {
    if (Pad) Pad->setButton(button, down);
}

void DetachVirtualPad() {
    if (Pad) Pad->detach();
}

void StopVirtualPad() {
    if (Pad) Pad->stop();
}
