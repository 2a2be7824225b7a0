// The peer of the game's window for window_pacing: a plain SDL program that shows a 320 x 240
// picture of palette indices full screen, converted through a palette into a streaming texture
// and stretched by SDL's renderer, a frame every 13 ms as the game paces them, until ESC or a
// quit request. With --surface it scales on its own side instead, as the game does: the 8-bit
// picture through SDL_BlitScaled at the largest whole factor, centred, into the window's surface,
// which SDL sends into X shared memory. It logs each frame shown as the game does
// (MORVELIN_FRAME_LOG), so that the same measurement reads it; other arguments are ignored.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

void LogFrame(FILE* log, long frame) {
    if (!log) return;
    timespec now{}; // the monotonic clock, as the game's log
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(log, "%ld %lld\n", frame, static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    std::fflush(log);
}

// A picture that moves, so that every frame has new pixels to convert.
void MovePicture(uint8_t* picture, int pitch, long frame) {
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            picture[y * pitch + x] = uint8_t(x + y + frame);
}

void Pace(uint64_t* next) {
    *next += 13;
    uint64_t now = SDL_GetTicks64();
    if (*next > now)
        SDL_Delay(uint32_t(*next - now));
    else
        *next = now;
}

bool QuitAsked() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return true;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return true;
    }
    return false;
}

int ScaleOnOurSide(SDL_Window* window, FILE* log) {
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 8, SDL_PIXELFORMAT_INDEX8);
    if (!picture) return 1;
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = SDL_Color{uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 255};
    SDL_SetPaletteColors(picture->format->palette, colours, 0, 256);
    uint64_t next = SDL_GetTicks64();
    for (long frame = 1; !QuitAsked(); ++frame) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) return 1;
        int scale = std::max(1, std::min(surface->w / 320, surface->h / 240));
        SDL_Rect to{(surface->w - 320 * scale) / 2, (surface->h - 240 * scale) / 2, 320 * scale, 240 * scale};
        MovePicture(static_cast<uint8_t*>(picture->pixels), picture->pitch, frame);
        SDL_BlitScaled(picture, nullptr, surface, &to);
        SDL_UpdateWindowSurface(window);
        LogFrame(log, frame);
        Pace(&next);
    }
    SDL_FreeSurface(picture);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool surface = argc > 1 && std::strcmp(argv[1], "--surface") == 0;
    if (surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_plain_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("plain SDL", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960,
                                          720, SDL_WINDOW_FULLSCREEN_DESKTOP);
    const char* logPath = std::getenv("MORVELIN_FRAME_LOG");
    FILE* log = logPath && *logPath ? std::fopen(logPath, "w") : nullptr;
    if (surface && window) {
        int status = ScaleOnOurSide(window, log);
        if (log) std::fclose(log);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return status;
    }
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, 320, 240)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "sdl_plain_window: %s\n", SDL_GetError());
        return 1;
    }
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xff000000u | uint32_t(i * 0x010203);
    std::vector<uint8_t> picture(320 * 240);
    uint64_t next = SDL_GetTicks64();
    for (long frame = 1; !QuitAsked(); ++frame) {
        MovePicture(picture.data(), 320, frame);
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < 240; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
                for (int x = 0; x < 320; ++x)
                    row[x] = colours[picture[y * 320 + x]];
            }
            SDL_UnlockTexture(texture);
        }
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        LogFrame(log, frame);
        Pace(&next);
    }
    if (log) std::fclose(log);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
