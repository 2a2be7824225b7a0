// The ring of input events between the back-end's pump and the shell: 10,000 entries, as many as
// the original's window system queues, and past them an overflow that keeps where each key ended
// and whether the close came, so that nothing the game sees is lost. One gate stands before it:
// whoever wraps the back-end (the journal) sees every event on its way in, and may keep it out.
#pragma once

#include "platform/game_keys.h"

// Hands one input event of the back-end's pump to the shell, through the gate.
void PushInputEvent(InputKind kind, GameKey key);
// The next event, oldest first; false when none waits.
bool TakeInputEvent(InputEvent* out);
// Forgets the events not yet taken, for tests.
void ClearInputEvents();

// Called once for every event pushed, before it goes in: false keeps it out. Null: every event
// goes in. The overflow's later steps do not pass the gate again.
using InputGate = bool (*)(InputKind kind, GameKey key);
void SetInputGate(InputGate gate);
