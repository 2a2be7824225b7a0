#include "game/particles.h"

#include "game/catalogue.h"
#include "game/random.h"
#include "game/wipe.h"
#include "graphics/blit.h"

namespace {

constexpr int32_t PARTICLE_SPEED_MAX = 512; // 2 px per frame either way
constexpr int32_t PARTICLE_GRAVITY = 64;
constexpr int32_t PARTICLE_FLOOR = 240 * 256; // the bottom of the screen

// Positions wrap as 32-bit values would rather than overflow.
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace

void ClearParticles(ParticlePool& particles) {
    for (Particle& particle : particles)
        particle.active = 0;
}

void SpawnParticle(int32_t x, int32_t y, ParticlePool& particles) {
    for (Particle& particle : particles) {
        if (particle.active != 0) continue;
        particle.active = 1;
        particle.x = x;
        particle.y = y;
        particle.vx = RandomRange(-PARTICLE_SPEED_MAX, PARTICLE_SPEED_MAX);
        particle.vy = RandomRange(-PARTICLE_SPEED_MAX, PARTICLE_SPEED_MAX);
        particle.frame = static_cast<int8_t>(RandomRange(0, 2));
        return;
    }
}

void UpdateParticles(ParticlePool& particles) {
    for (Particle& particle : particles) {
        if (particle.active == 0) continue;
        particle.x = Add(particle.x, particle.vx);
        particle.y = Add(particle.y, particle.vy);
        particle.vy = Add(particle.vy, PARTICLE_GRAVITY);
        if (particle.y > PARTICLE_FLOOR) particle.active = 0;
        // Drawn also in the frame it is freed: that last picture lies below the screen.
        BlitClipped(View().ViewRect, particle.x / 256, particle.y / 256, ParticleRects[particle.frame],
                    SHEET_BLOOD);
    }
}
