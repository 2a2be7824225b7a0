#pragma once

// The game: start-up, then the scenes until quit. Returns 1 when quit was seen.
int RunGame();
