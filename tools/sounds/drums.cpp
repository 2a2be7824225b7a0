// The drum kit: kicks are pitch-swept sines, snare and cymbals are filtered
// noise over a few fixed partials. All decay to silence well inside 1 s.
#include <algorithm>
#include <cmath>

#include "recipes.h"

namespace sounds {

constexpr double DRUM_PEAK = 118.0;

// Soft clipping gives the kicks their punch without hard edges.
static double Saturate(double x, double drive) {
    return std::tanh(drive * x) / std::tanh(drive);
}

struct KickRecipe {
    double seconds;
    double startHz, endHz, sweepTau; // pitch falls exponentially from start to end
    double bodyTau;                  // amplitude decay of the tone
    double clickHz, clickTau, clickLevel;
    double drive;
    uint32_t seed;
};

static Samples MakeKick(const KickRecipe& r) {
    Take take(Frames(r.seconds));
    Noise noise{r.seed};
    Biquad click = BandPass(r.clickHz, 0.8);
    double phase = 0.0;
    for (size_t i = 0; i < take.size(); ++i) {
        const double t = i / SAMPLE_RATE;
        const double hz = r.endHz + (r.startHz - r.endHz) * Decay(t, r.sweepTau);
        phase += 2.0 * PI * hz / SAMPLE_RATE;
        // A short hold before the decay keeps the first cycle full.
        const double body = std::sin(phase) * Decay(std::max(0.0, t - 0.008), r.bodyTau);
        const double tick = Filter(click, NextNoise(noise)) * r.clickLevel * Decay(t, r.clickTau);
        take[i] = Saturate(body + tick, r.drive);
    }
    return Finish(take, {DRUM_PEAK, 0.0005, 0.02, 15.0});
}

Samples MakeBass1() {
    // Deep, round kick with a long low tail.
    return MakeKick({0.40, 150.0, 47.0, 0.040, 0.16, 2500.0, 0.002, 0.35, 1.6, 0x4B1Du});
}

Samples MakeBass2() {
    // Short, tight kick with a hard beater click.
    return MakeKick({0.24, 230.0, 62.0, 0.017, 0.075, 3500.0, 0.0025, 0.7, 2.6, 0x4B2Du});
}

Samples MakeSnare1() {
    Take take(Frames(0.28));
    Noise noise{0x5A4Eu};
    Biquad low = HighPass(1200.0, 0.7);
    Biquad snap = BandPass(4500.0, 0.9);
    double phaseA = 0.0;
    double phaseB = 0.0;
    for (size_t i = 0; i < take.size(); ++i) {
        const double t = i / SAMPLE_RATE;
        phaseA += 2.0 * PI * (185.0 + 60.0 * Decay(t, 0.010)) / SAMPLE_RATE;
        phaseB += 2.0 * PI * (330.0 + 80.0 * Decay(t, 0.008)) / SAMPLE_RATE;
        const double shell =
            0.55 * std::sin(phaseA) * Decay(t, 0.045) + 0.3 * std::sin(phaseB) * Decay(t, 0.03);
        const double n = NextNoise(noise);
        const double wires =
            Filter(low, n) * (0.55 * Decay(t, 0.085)) + Filter(snap, n) * (0.6 * Decay(t, 0.02));
        take[i] = Saturate(shell + wires, 1.3);
    }
    return Finish(take, {DRUM_PEAK, 0.0005, 0.03, 20.0});
}

// Six detuned square partials (the classic metal of drum machines) plus
// noise, high-passed so only the shimmer is left.
static Samples MakeMetal(double seconds, double tau, double noiseLevel, double fadeOut, uint32_t seed) {
    constexpr double PARTIALS[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    constexpr double STRETCH = 1.6;
    Take take(Frames(seconds));
    Noise noise{seed};
    Biquad edge1 = HighPass(6500.0, 0.7);
    Biquad edge2 = HighPass(6500.0, 0.7);
    Biquad body = BandPass(9000.0, 1.2);
    double phases[6] = {0.1, 0.7, 0.3, 0.9, 0.5, 0.2};
    for (size_t i = 0; i < take.size(); ++i) {
        const double t = i / SAMPLE_RATE;
        double metal = 0.0;
        for (int k = 0; k < 6; ++k) {
            phases[k] += PARTIALS[k] * STRETCH / SAMPLE_RATE;
            phases[k] -= std::floor(phases[k]);
            metal += phases[k] < 0.5 ? 1.0 : -1.0;
        }
        const double source = metal / 6.0 + noiseLevel * NextNoise(noise);
        const double bright = Filter(edge2, Filter(edge1, source));
        // A faster-decaying stick attack on top of the ringing body.
        const double env = Decay(t, tau) * (1.0 + 1.5 * Decay(t, 0.004));
        take[i] = (bright + 0.5 * Filter(body, source)) * env;
    }
    return Finish(take, {DRUM_PEAK, 0.0003, fadeOut, 30.0});
}

Samples MakeHat1() {
    return MakeMetal(0.09, 0.016, 0.6, 0.02, 0x4A71u);
}

Samples MakeHat2() {
    return MakeMetal(0.45, 0.13, 0.6, 0.12, 0x4A72u);
}

Samples MakeSymbal1() {
    // A crash: a bright noise burst and a long metallic wash.
    Take take(Frames(0.95));
    Noise noise{0x5C4Bu};
    Biquad airA = HighPass(3500.0, 0.7);
    Biquad airB = HighPass(3500.0, 0.7);
    Biquad shine = BandPass(7000.0, 0.8);
    constexpr double PARTIALS[8] = {311.0, 467.0, 563.0, 731.0, 883.0, 1017.0, 1249.0, 1511.0};
    double phases[8] = {0.0, 0.3, 0.6, 0.1, 0.8, 0.4, 0.9, 0.5};
    for (size_t i = 0; i < take.size(); ++i) {
        const double t = i / SAMPLE_RATE;
        double metal = 0.0;
        for (int k = 0; k < 8; ++k) {
            phases[k] += PARTIALS[k] * 2.3 / SAMPLE_RATE;
            phases[k] -= std::floor(phases[k]);
            metal += phases[k] < 0.5 ? 1.0 : -1.0;
        }
        const double n = NextNoise(noise);
        const double source = 0.7 * n + 0.35 * metal / 8.0;
        const double wash = Filter(airB, Filter(airA, source)) + 0.6 * Filter(shine, source);
        const double env = Decay(t, 0.32) * (1.0 + 1.2 * Decay(t, 0.012));
        take[i] = wash * env;
    }
    return Finish(take, {DRUM_PEAK, 0.0005, 0.25, 30.0});
}

} // namespace sounds
