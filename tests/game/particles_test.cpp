/*
 * Checks the pool of blood particles: how one is started, moved, drawn and freed. The fixture
 * holds the clock at second 0 and resets the generator, so the random speeds and frames are known
 * in advance. Tests start particles through SpawnParticle or write them straight into the pool
 * with Place, run UpdateParticles, which both moves and draws, and then read the pool and the back
 * buffer.
 */
#include "entry/backend_choice.h"
#include "game/catalogue.h"
#include "game/particles.h"
#include "game/random.h"
#include "game/wipe.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"

#include <gtest/gtest.h>

namespace {

// The indices are non-zero and differ, so Drawn can count painted pixels and a test can tell the
// frames apart.
constexpr uint8_t BLOT_INK[3] = {5, 6, 15}; // one index for each particle frame

// A "BLOOD" sheet with each particle's rectangle painted in its own index.
class ParticlesTest : public ::testing::Test {
  protected:
    ParticlePool pool{};

    void SetUp() override {
        ChooseBackend(true);
        // Must come before any spawn: at a later second each ranged draw would step the generator
        // more often and the expected numbers would not fit.
        HeadlessSetTicks(0); // second 0: one step of the generator per draw
        ResetRandom();
        ASSERT_EQ(InitDisplay(0, 320, 240), 1);
        Surface* sheet = new Surface{8, 4, true, std::vector<uint8_t>(8 * 4, 0)};
        for (int f = 0; f < 3; ++f)
            for (int y = ParticleRects[f].top; y < ParticleRects[f].bottom; ++y)
                for (int x = ParticleRects[f].left; x < ParticleRects[f].right; ++x)
                    SurfaceRow(sheet, y)[x] = BLOT_INK[f];
        Display().SurfaceTable[SHEET_BLOOD] = sheet;
        ResetView();
        ClearBackBuffer();
    }
    void TearDown() override { ReleaseDisplay(); }

    static uint8_t Pixel(int x, int y) { return Display().BackBuffer->pixels[y * 320 + x]; }
    static int Drawn() {
        int count = 0;
        for (uint8_t p : Display().BackBuffer->pixels)
            count += p != 0;
        return count;
    }
    int Alive() const {
        int count = 0;
        for (const Particle& p : pool)
            count += p.active != 0;
        return count;
    }
    // Overwrites the whole record and marks it active. The returned reference points into pool, so
    // it shows what UpdateParticles does to the particle afterwards.
    Particle& Place(int index, int32_t x, int32_t y, int32_t vx, int32_t vy, int8_t frame) {
        pool[index] = Particle{1, x, y, vx, vy, frame};
        return pool[index];
    }
};

TEST_F(ParticlesTest, SpawnTakesTheFirstFreeRecordAndDrawsThreeNumbers) {
    pool[0].active = 1;
    pool[1].active = 0;
    pool[2].active = 0;
    SpawnParticle(12 * 256, 104 * 256, pool);
    const Particle& p = pool[1];
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.x, 12 * 256);
    EXPECT_EQ(p.y, 104 * 256);
    // From seed 1 the draws are 41, 18467, 6334.
    EXPECT_EQ(p.vx, -512 + 41 % 1025);
    EXPECT_EQ(p.vy, -512 + 18467 % 1025);
    EXPECT_EQ(p.frame, 6334 % 3);
    EXPECT_EQ(pool[2].active, 0);
    // The fourth number of the sequence comes next, so the spawn took exactly three.
    EXPECT_EQ(NextRandom(), 26500);
}

TEST_F(ParticlesTest, FullPoolStartsNothingAndDrawsNoNumber) {
    for (int i = 0; i < PARTICLE_COUNT; ++i)
        Place(i, i, 2 * i, 3, 4, 0);
    ParticlePool before;
    std::copy(std::begin(pool), std::end(pool), std::begin(before));
    SpawnParticle(0, 0, pool);
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        EXPECT_EQ(pool[i].x, before[i].x);
        EXPECT_EQ(pool[i].y, before[i].y);
    }
    // 1 is the start value of the seed, so not even one step was made.
    EXPECT_EQ(Random().RandomSeed, 1u);
    EXPECT_EQ(RandomRange(30, 400), 71); // as if the spawn had not been tried
}

// The position takes the old speed of -512, and only then does the pull of 64 raise vy to -448.
// The sideways speed is never pulled.
TEST_F(ParticlesTest, MovesWithTheSpeedBeforeThePull) {
    Particle& p = Place(3, 100 * 256, 50 * 256, -300, -512, 2);
    UpdateParticles(pool);
    EXPECT_EQ(p.x, 100 * 256 - 300);
    EXPECT_EQ(p.y, 50 * 256 - 512);
    EXPECT_EQ(p.vy, -512 + 64);
    EXPECT_EQ(p.vx, -300);
    EXPECT_EQ(p.active, 1);
    // Drawn at the new position, the fraction dropped: (25300 / 256, 12288 / 256) = (98, 48).
    EXPECT_EQ(Pixel(98, 48), BLOT_INK[2]);
    EXPECT_EQ(Pixel(100, 50), BLOT_INK[2]);
    // Frame 2 is a blot of 3 by 3 pixels, here x 98 to 100 and y 48 to 50.
    EXPECT_EQ(Drawn(), 9);
}

TEST_F(ParticlesTest, EachFrameShowsItsBlot) {
    // The blots stand ten pixels apart so that none covers another and each can be counted in
    // full.
    Place(0, 10 * 256, 10 * 256, 0, -64, 0);
    Place(1, 20 * 256, 10 * 256, 0, -64, 1);
    Place(2, 30 * 256, 10 * 256, 0, -64, 2);
    UpdateParticles(pool);
    int counts[3] = {};
    for (uint8_t p : Display().BackBuffer->pixels)
        for (int f = 0; f < 3; ++f)
            counts[f] += p == BLOT_INK[f];
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 4);
    EXPECT_EQ(counts[2], 9);
}

// The bottom is 240 * 256 = 61440, and only a position beyond it frees the record. The first
// particle ends one unit past it, the second exactly on it.
TEST_F(ParticlesTest, ParticleBelowTheScreenIsFreedAndDrawnOffScreen) {
    Particle& p = Place(0, 50 * 256, 61441 - 100, 0, 100, 2);
    Place(1, 60 * 256, 61440 - 100, 0, 100, 2); // exactly at the bottom: still alive
    UpdateParticles(pool);
    EXPECT_EQ(p.y, 61441);
    EXPECT_EQ(p.active, 0);
    EXPECT_EQ(pool[1].active, 1);
    EXPECT_EQ(Drawn(), 0); // both lie at y 240
}

// x becomes -164 + 64 = -100, and -100 / 256 is 0 in C++. Rounding down would give -1 and cut off
// one column, leaving 6 pixels instead of 9.
TEST_F(ParticlesTest, NegativePositionsRoundTowardZero) {
    Place(0, -100 - 64, 20 * 256, 64, 0, 2); // x becomes -100: drawn at 0, whole
    UpdateParticles(pool);
    EXPECT_EQ(Pixel(0, 20), BLOT_INK[2]);
    EXPECT_EQ(Pixel(2, 22), BLOT_INK[2]);
    EXPECT_EQ(Drawn(), 9);
}

TEST_F(ParticlesTest, ClosedViewHidesParticles) {
    // An empty rectangle in the middle of the screen. The particle is drawn across that very
    // point, so a clip that let even one pixel through would be noticed.
    View().ViewRect = Rect{160, 120, 160, 120};
    Place(0, 159 * 256, 119 * 256, 0, -64, 2);
    UpdateParticles(pool);
    EXPECT_EQ(Drawn(), 0);
}

TEST_F(ParticlesTest, FreeRecordsAreNeitherMovedNorDrawn) {
    // The speed of a whole pixel per frame would show in x if the free record were moved.
    pool[5] = Particle{0, 10 * 256, 10 * 256, 256, 256, 2};
    UpdateParticles(pool);
    EXPECT_EQ(pool[5].x, 10 * 256);
    EXPECT_EQ(Drawn(), 0);
}

TEST_F(ParticlesTest, WoundedCreatureFillsThePoolAndAllFallAway) {
    // Three bleeding creatures at 104 px outrun the pool; with nothing more spawned every
    // particle has left within 43 frames.
    int maxAlive = 0;
    for (int frame = 0; frame < 200; ++frame) {
        for (int lane = 0; lane < 3; ++lane)
            SpawnParticle((49 + 107 * lane) * 256, 104 * 256, pool);
        UpdateParticles(pool);
        maxAlive = std::max(maxAlive, Alive());
    }
    EXPECT_EQ(maxAlive, PARTICLE_COUNT);
    // Clearing is tried on a copy, because the particles in pool itself are still needed for the
    // fall below.
    ParticlePool cleared;
    std::copy(std::begin(pool), std::end(pool), std::begin(cleared));
    ASSERT_GT(Alive(), 0);
    ClearParticles(cleared); // a new game starts with no blood about
    for (const Particle& q : cleared)
        EXPECT_EQ(q.active, 0);
    // The slowest particle starts upwards at -512 and has 61440 - 104 * 256 = 34816 units to fall.
    // After n frames it has covered 32 * n * (n - 1) - 512 * n: 33600 for n = 42, and 35776 for n
    // = 43.
    for (int frame = 0; frame < 43; ++frame)
        UpdateParticles(pool);
    EXPECT_EQ(Alive(), 0);
}

} // namespace
