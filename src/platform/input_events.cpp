// The ring of input events and its gate.
#include "platform/input_events.h"

#include "platform/input_overflow.h"

namespace {

// As many as the original's window system queues; beyond them, the overflow keeps where each
// key ended and whether the close came (input_overflow.h), so nothing the game sees is
// lost however much comes between two pumps.
constexpr int EVENT_RING_SIZE = 10000;

struct InputEvents {
    InputEvent ring[EVENT_RING_SIZE];
    int head;
    int count;
    InputOverflow overflow;
    InputGate gate;
};

InputEvents Events;

void PushRing(InputKind kind, GameKey key) {
    Events.ring[(Events.head + Events.count) % EVENT_RING_SIZE] = InputEvent{kind, key};
    ++Events.count;
}

} // namespace

void PushInputEvent(InputKind kind, GameKey key) {
    // A replay takes its events from the file; a recording notes each one, once.
    if (Events.gate && !Events.gate(kind, key)) return;
    // Once anything has overflowed, everything after it overflows too, to keep the order.
    if (!Events.overflow.any && Events.count < EVENT_RING_SIZE) {
        PushRing(kind, key);
    } else if (kind == InputKind::Close) {
        NoteOverflowClose(&Events.overflow);
    } else {
        static_assert(static_cast<int>(GameKey::RightButton) < OVERFLOW_KEYS);
        NoteOverflowKey(&Events.overflow, static_cast<int>(key), kind == InputKind::KeyDown);
    }
}

bool TakeInputEvent(InputEvent* out) {
    if (Events.count == 0 && Events.overflow.any) {
        OverflowStep step;
        while (Events.count < EVENT_RING_SIZE && TakeOverflowStep(&Events.overflow, &step)) {
            if (step.close)
                PushRing(InputKind::Close, GameKey::None);
            else
                PushRing(step.down ? InputKind::KeyDown : InputKind::KeyUp, static_cast<GameKey>(step.key));
        }
    }
    if (Events.count == 0) return false;
    *out = Events.ring[Events.head];
    Events.head = (Events.head + 1) % EVENT_RING_SIZE;
    --Events.count;
    return true;
}

void ClearInputEvents() {
    InputGate gate = Events.gate;
    Events = InputEvents{};
    Events.gate = gate;
}

void SetInputGate(InputGate gate) {
    Events.gate = gate;
}
