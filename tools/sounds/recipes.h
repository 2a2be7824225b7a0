// One function per synthesised sound of the game. Each returns the finished
// unsigned 8-bit samples; the speech takes come from make_speech.sh instead.
#pragma once

#include "dsp.h"

namespace sounds {

// Drum kit of the music player.
Samples MakeBass1();
Samples MakeBass2();
Samples MakeSnare1();
Samples MakeHat1();
Samples MakeHat2();
Samples MakeSymbal1();

// Effects of the play scene and the title screen.
Samples MakeShot1(int count);
Samples MakeShot2(int count);
Samples MakeFu(int count);
Samples MakeUu(int count);

} // namespace sounds
