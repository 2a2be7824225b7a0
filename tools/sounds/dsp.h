// Small building blocks for the game's synthesised sounds: a seeded noise
// source, second-order filters, and the step that turns a float take into
// 8-bit samples ready for a WAVE resource.
#pragma once

#include <cstdint>
#include <vector>

namespace sounds {

constexpr double SAMPLE_RATE = 22050.0;
constexpr double PI = 3.14159265358979323846;

using Take = std::vector<double>;
using Samples = std::vector<uint8_t>;

// Every sound gets its own seed, so a regeneration gives the same bytes.
struct Noise {
    uint32_t state;
};

double NextNoise(Noise& noise); // uniform in [-1, 1)

// Direct form I biquad; the coefficient sets follow the usual audio cookbook.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;
};

Biquad LowPass(double hz, double q);
Biquad HighPass(double hz, double q);
Biquad BandPass(double hz, double q); // 0 dB at the centre
double Filter(Biquad& filter, double x);

// Seconds to samples, rounded.
int Frames(double seconds);

// Exponential decay with time constant tau, in seconds.
double Decay(double t, double tau);

// Removes DC, fades both ends to silence and scales the loudest sample to
// peak (in 8-bit steps from the 128 centre), then rounds to unsigned bytes.
struct FinishRecipe {
    double peak;       // target peak, 1-127
    double fadeInSec;  // raised-cosine fade at the start
    double fadeOutSec; // raised-cosine fade at the end
    double dcHz;       // corner of the DC-removing high-pass, 0 for none
};

Samples Finish(Take take, const FinishRecipe& recipe);

} // namespace sounds
