// For measuring the pacing: with MORVELIN_FRAME_LOG naming a file, every frame shown adds a line
// "N MICROSECONDS", the frame's number and the monotonic clock just after it reached the screen.
#pragma once

// Opens the log when the variable asks for one; at screen start-up, so the first frame is timed.
void OpenFrameLog();
// After each frame of the frame loop has been shown.
void LogFrameShown();
void CloseFrameLog();
