// For measuring the pacing: with MORVELIN_FRAME_LOG naming a file, every frame shown adds a line
// "N MICROSECONDS", the frame's number and the monotonic clock when it reached the screen: when
// its last request went to the X server where we send it ourselves, else when the present returned.
#pragma once

// Opens the log when the variable asks for one; at screen start-up, so the first frame is timed.
void OpenFrameLog();
// Just before the frame's last request goes to the display server. The server may well draw it
// on our own core at once, and our thread come back only after; that wait is the server's.
void NoteFrameSent();
// After each frame of the frame loop has been shown; at the moment noted, if one was.
void LogFrameShown();
void CloseFrameLog();
