// The one place that asks which back-end runs: chosen once, at the top, before the window opens.
#pragma once

// Puts the headless back-end (and, in the native game, SDL's virtual pad for its scripts) or the
// real one in force, and notes the choice in the run's options. Until it is called a null
// back-end serves, which opens nothing.
void ChooseBackend(bool headless);
