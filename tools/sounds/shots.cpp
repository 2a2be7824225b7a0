// The dart sounds: a crisp thunk into wood when the dart pins the chain, and
// a dull, sagging thud for a dart thrown too early.
#include <algorithm>
#include <cmath>

#include "recipes.h"

namespace sounds {

constexpr double EFFECT_PEAK = 80.0; // -4 dBFS: a catch plays SHOT1 and FU together, over GO and the music

Samples MakeShot1(int count) {
    Take take(count);
    Noise noise{0x5107u};
    Biquad tipFilter = HighPass(2500.0, 0.7);
    Biquad knock = BandPass(1400.0, 2.0);
    double woodPhase = 0.0;
    double ringPhase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = i / SAMPLE_RATE;
        const double n = NextNoise(noise);
        // The point biting in: a bright tick of a millisecond or two.
        const double tip = Filter(tipFilter, n) * 1.6 * Decay(t, 0.0018);
        // The board answering: a low knock whose pitch settles quickly.
        woodPhase += 2.0 * PI * (300.0 + 180.0 * Decay(t, 0.006)) / SAMPLE_RATE;
        const double wood = std::sin(woodPhase) * Decay(t, 0.014);
        // The shaft's brief ring keeps it crisp rather than muffled.
        ringPhase += 2.0 * PI * 2150.0 / SAMPLE_RATE;
        const double ring = 0.22 * std::sin(ringPhase) * Decay(t, 0.010);
        const double grain = Filter(knock, n) * 1.2 * Decay(t, 0.007);
        take[i] = tip + wood + ring + grain;
    }
    return Finish(take, {EFFECT_PEAK, 0.0004, 0.006, 20.0});
}

Samples MakeShot2(int count) {
    Take take(count);
    Noise noise{0x5207u};
    Biquad muffle = LowPass(700.0, 0.7);
    Biquad buzzTone = LowPass(1600.0, 0.9);
    double thudPhase = 0.0;
    double buzzPhase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = i / SAMPLE_RATE;
        // A padded thud: no bright attack at all.
        const double soft = std::min(1.0, t / 0.004);
        thudPhase += 2.0 * PI * (85.0 + 75.0 * Decay(t, 0.025)) / SAMPLE_RATE;
        const double thud = soft * (std::sin(thudPhase) * Decay(t, 0.05) +
                                    Filter(muffle, NextNoise(noise)) * 1.2 * Decay(t, 0.02));
        // A sagging, wobbling buzz that says "that was wrong".
        const double hz = 190.0 - 80.0 * (t / 0.23);
        buzzPhase += hz / SAMPLE_RATE;
        buzzPhase -= std::floor(buzzPhase);
        const double saw = 2.0 * buzzPhase - 1.0;
        const double wobble = 0.65 + 0.35 * std::sin(2.0 * PI * 22.0 * t);
        const double buzzEnv = std::min(1.0, t / 0.02) * Decay(t, 0.09);
        const double buzz = Filter(buzzTone, saw) * 0.55 * wobble * buzzEnv;
        take[i] = thud + buzz;
    }
    return Finish(take, {EFFECT_PEAK, 0.0005, 0.03, 20.0});
}

} // namespace sounds
