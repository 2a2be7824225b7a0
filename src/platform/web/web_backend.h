// The browser back-end (the browser build only): the page's canvas, keys and Web Audio; and the
// headless back-end drawing each frame into the canvas and handing it to the page.
#pragma once

struct PlatformBackend;

// Puts the page's back-end in force.
void UseWebBackend();
// Puts `headless` in force, each of its frames also drawn into the canvas for the page.
void UseWebHeadlessBackend(const PlatformBackend& headless);
