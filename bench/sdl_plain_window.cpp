// The peer of the game's window for window_pacing: a plain SDL program that shows a 320 x 240
// picture of palette indices full screen, converted through a palette into a streaming texture
// and stretched by SDL's renderer, a frame every 13 ms as the game paces them, until ESC or a
// quit request. It logs each frame shown as the game does (MORVELIN_FRAME_LOG), so that the
// same measurement reads it; other arguments are ignored.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_plain_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("plain SDL", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960,
                                          720, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, 320, 240)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "sdl_plain_window: %s\n", SDL_GetError());
        return 1;
    }
    const char* logPath = std::getenv("MORVELIN_FRAME_LOG");
    FILE* log = logPath && *logPath ? std::fopen(logPath, "w") : nullptr;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xff000000u | uint32_t(i * 0x010203);
    std::vector<uint8_t> picture(320 * 240);
    uint64_t next = SDL_GetTicks64();
    for (long frame = 1;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) goto done;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) goto done;
        }
        // A picture that moves, so that every frame has new pixels to convert.
        for (int i = 0; i < 320 * 240; ++i)
            picture[i] = uint8_t(i % 320 + i / 320 + frame);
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
        if (log) {
            timespec now{}; // the monotonic clock, as the game's log
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(log, "%ld %lld\n", frame,
                         static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
            std::fflush(log);
        }
        next += 13;
        uint64_t now = SDL_GetTicks64();
        if (next > now)
            SDL_Delay(uint32_t(next - now));
        else
            next = now;
    }
done:
    if (log) std::fclose(log);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
