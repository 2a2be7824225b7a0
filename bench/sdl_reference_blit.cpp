/*
 * Wraps SDL surfaces for two jobs: drawing palette-index sprites over a background, and turning a
 * 320 x 240 index picture into RGB, enlarged if asked. Each job has a heap object that its create
 * function fills with copies of the caller's pixels, so the draw or run call can be repeated on
 * unchanged input. The pixel getters point into the object's own target surface, so a result lasts
 * until the next such call or the destroy function.
 */
#include "sdl_reference_blit.h"

#include <SDL.h>

struct ReferenceBlitter {
    SDL_Surface* screen;
    SDL_Surface* background;
    SDL_Surface* sprite;
};

namespace {
SDL_Surface* Copy8(const uint8_t* pixels, int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
    // Row by row, because SDL rounds a row up to four bytes: at 13 pixels wide, row 1 starts at
    // byte 16 of the surface but byte 13 of the source.
    for (int y = 0; y < height; ++y)
        SDL_memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, pixels + y * width,
                   static_cast<size_t>(width));
    return surface;
}
} // namespace

ReferenceBlitter* CreateReferenceBlitter(const uint8_t* background, const uint8_t* sprite, int spriteWidth,
                                         int spriteHeight) {
    ReferenceBlitter* blitter = new ReferenceBlitter;
    blitter->screen = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 8, SDL_PIXELFORMAT_INDEX8);
    blitter->background = Copy8(background, 320, 240);
    blitter->sprite = Copy8(sprite, spriteWidth, spriteHeight);
    // Index 0 is see-through in both; where the background has it, the cleared screen's 0 stays.
    SDL_SetColorKey(blitter->background, SDL_TRUE, 0);
    SDL_SetColorKey(blitter->sprite, SDL_TRUE, 0);
    // Same palette everywhere, so SDL copies indices without mapping them.
    SDL_SetSurfacePalette(blitter->background, blitter->screen->format->palette);
    SDL_SetSurfacePalette(blitter->sprite, blitter->screen->format->palette);
    return blitter;
}

void DrawReferenceFrame(ReferenceBlitter* blitter, const int* xs, const int* ys, int count) {
    SDL_FillRect(blitter->screen, nullptr, 0);
    SDL_BlitSurface(blitter->background, nullptr, blitter->screen, nullptr);
    for (int i = 0; i < count; ++i) {
        // A fresh rectangle each time, since SDL writes the clipped result back into it; its size
        // is ignored on input.
        SDL_Rect at{xs[i], ys[i], 0, 0};
        SDL_BlitSurface(blitter->sprite, nullptr, blitter->screen, &at);
    }
}

const uint8_t* ReferenceFramePixels(ReferenceBlitter* blitter) {
    return static_cast<const uint8_t*>(blitter->screen->pixels);
}

void DestroyReferenceBlitter(ReferenceBlitter* blitter) {
    // The shared palette is reference counted, so the screen can go first.
    SDL_FreeSurface(blitter->screen);
    SDL_FreeSurface(blitter->background);
    SDL_FreeSurface(blitter->sprite);
    delete blitter;
}

struct ReferenceConverter {
    SDL_Surface* from;
    SDL_Surface* middle; // scaled: the colours first, then SDL's stretch (it converts no format)
    SDL_Surface* to;
};

ReferenceConverter* CreateReferenceConverter(const uint8_t* indices, const PaletteEntry* palette,
                                             bool forWindow, int scale) {
    uint32_t sdlFormat = forWindow ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB24;
    ReferenceConverter* converter = new ReferenceConverter;
    converter->from = Copy8(indices, 320, 240);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = SDL_Color{palette[i].red, palette[i].green, palette[i].blue, 255};
    SDL_SetPaletteColors(converter->from->format->palette, colours, 0, 256);
    converter->to = SDL_CreateRGBSurfaceWithFormat(0, 320 * scale, 240 * scale, 32, sdlFormat);
    // At scale 1 there is no middle surface, and that null sends the run down the single-blit
    // path.
    converter->middle = scale == 1 ? nullptr : SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, sdlFormat);
    return converter;
}

void RunReferenceConversion(ReferenceConverter* converter) {
    if (!converter->middle) {
        SDL_BlitSurface(converter->from, nullptr, converter->to, nullptr);
        return;
    }
    SDL_BlitSurface(converter->from, nullptr, converter->middle, nullptr);
    SDL_BlitScaled(converter->middle, nullptr, converter->to, nullptr);
}

const uint8_t* ReferenceConvertedPixels(ReferenceConverter* converter, int* pitch) {
    *pitch = converter->to->pitch;
    return static_cast<const uint8_t*>(converter->to->pixels);
}

void DestroyReferenceConverter(ReferenceConverter* converter) {
    SDL_FreeSurface(converter->from);
    // Null at scale 1, which SDL_FreeSurface accepts.
    SDL_FreeSurface(converter->middle);
    SDL_FreeSurface(converter->to);
    delete converter;
}
