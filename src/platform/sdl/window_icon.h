// The window's icon, the desktop icon of assets/icon/morvelin-64.png, baked in at build time by
// tools/embed/embed_icon as RGBA pixels (bytes red, green, blue, alpha; rows from the top).
#pragma once

constexpr int WINDOW_ICON_SIZE = 64;
extern const unsigned char WindowIconRgba[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4];
