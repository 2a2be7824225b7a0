// Blood that sprays from a wounded creature and falls off the bottom of the screen: a fixed pool
// of records used in place.
#pragma once

#include <cstdint>

constexpr int PARTICLE_COUNT = 100;

struct Particle {
    int8_t active; // 0: the record is free
    int32_t x;     // left edge, 1/256 px
    int32_t y;     // top edge, 1/256 px
    int32_t vx;    // 1/256 px per frame, constant
    int32_t vy;    // 1/256 px per frame, downwards; gravity adds to it every frame
    int8_t frame;  // index into ParticleRects
};

using ParticlePool = Particle[PARTICLE_COUNT];

void ClearParticles(ParticlePool& particles);
// Starts a particle at (x, y) in the first free record with a random speed and blot; with the
// pool full nothing happens and no random number is drawn.
void SpawnParticle(int32_t x, int32_t y, ParticlePool& particles);
// Moves, pulls down, frees what has fallen below the screen, and draws every live particle.
void UpdateParticles(ParticlePool& particles);
