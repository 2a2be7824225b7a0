// The creature's little cries. A small voice is built additively: harmonics
// of a moving pitch, each weighted by the vowel's formant curve, so nothing
// aliases even at the creature's high pitch.
#include <algorithm>
#include <cmath>
#include <span>

#include "recipes.h"

namespace sounds {

constexpr double VOICE_PEAK = 72.0; // -5 dBFS, under the dart it comes with
constexpr double TOP_HZ = 9000.0;   // harmonics above this are left out

struct Point {
    double t, v; // seconds, value
};

struct Formant {
    double hz, gain, width;
};

static double Curve(std::span<const Point> points, double t) {
    if (t <= points.front().t) return points.front().v;
    for (size_t i = 1; i < points.size(); ++i) {
        if (t <= points[i].t) {
            const double k = (t - points[i - 1].t) / (points[i].t - points[i - 1].t);
            return points[i - 1].v + k * (points[i].v - points[i - 1].v);
        }
    }
    return points.back().v;
}

static double FormantGain(std::span<const Formant> formants, double hz) {
    double g = 0.0;
    for (const Formant& f : formants) {
        const double d = (hz - f.hz) / (0.5 * f.width);
        g += f.gain / std::sqrt(1.0 + d * d);
    }
    return g;
}

struct CryRecipe {
    std::span<const Point> pitch;  // Hz over time
    std::span<const Point> level;  // voiced loudness over time
    std::span<const Point> breath; // fricative / breath loudness over time
    std::span<const Formant> vowel;
    double vibratoHz, vibratoCents;
    double breathHz; // centre of the breath noise band
    uint32_t seed;
};

static Take SingCry(const CryRecipe& r, int count) {
    Take take(count);
    Noise noise{r.seed};
    Biquad hiss = BandPass(r.breathHz, 0.6);
    Biquad hissEdge = HighPass(900.0, 0.7);
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = i / SAMPLE_RATE;
        const double cents = r.vibratoCents * std::sin(2.0 * PI * r.vibratoHz * t);
        const double f0 = Curve(r.pitch, t) * std::pow(2.0, cents / 1200.0);
        phase += 2.0 * PI * f0 / SAMPLE_RATE;
        if (phase > 2.0 * PI) phase -= 2.0 * PI;
        double voiced = 0.0;
        for (int k = 1; k * f0 < TOP_HZ; ++k) {
            // A soft glottal tilt under the formants keeps the voice round.
            const double tilt = 1.0 / std::pow(static_cast<double>(k), 0.8);
            voiced += tilt * FormantGain(r.vowel, k * f0) * std::sin(k * phase);
        }
        const double breath = Filter(hiss, Filter(hissEdge, NextNoise(noise)));
        take[i] = Curve(r.level, t) * voiced + Curve(r.breath, t) * breath;
    }
    return take;
}

Samples MakeFu(int count) {
    // "fu!": a puff of breath through pursed lips, then a short vowel that
    // jumps up in surprise and settles in relief.
    static constexpr Point PITCH[] = {
        {0.0, 560.0}, {0.035, 580.0}, {0.08, 800.0}, {0.15, 720.0}, {0.253, 600.0}};
    static constexpr Point LEVEL[] = {{0.0, 0.0},   {0.025, 0.0}, {0.055, 1.0},
                                      {0.15, 0.85}, {0.22, 0.35}, {0.253, 0.0}};
    static constexpr Point BREATH[] = {{0.0, 0.0}, {0.01, 0.35}, {0.03, 0.4}, {0.055, 0.04}, {0.253, 0.02}};
    static constexpr Formant VOWEL[] = {{450.0, 1.0, 120.0}, {1350.0, 0.45, 180.0}, {2900.0, 0.18, 300.0}};
    const CryRecipe recipe{PITCH, LEVEL, BREATH, VOWEL, 6.5, 18.0, 2600.0, 0xF00Du};
    return Finish(SingCry(recipe, count), {VOICE_PEAK, 0.002, 0.015, 30.0});
}

Samples MakeUu(int count) {
    // "uu...": a whimper that sinks, with a sob in the middle and a tremble.
    static constexpr Point PITCH[] = {
        {0.0, 700.0}, {0.10, 640.0}, {0.125, 600.0}, {0.14, 630.0}, {0.248, 430.0}};
    static constexpr Point LEVEL[] = {{0.0, 0.0},   {0.03, 1.0}, {0.095, 0.8}, {0.12, 0.45},
                                      {0.145, 0.8}, {0.2, 0.45}, {0.248, 0.0}};
    static constexpr Point BREATH[] = {{0.0, 0.02}, {0.03, 0.04}, {0.248, 0.015}};
    static constexpr Formant VOWEL[] = {{400.0, 1.0, 110.0}, {900.0, 0.4, 150.0}, {2500.0, 0.1, 300.0}};
    const CryRecipe recipe{PITCH, LEVEL, BREATH, VOWEL, 9.0, 45.0, 1200.0, 0x0BADu};
    return Finish(SingCry(recipe, count), {VOICE_PEAK, 0.004, 0.03, 30.0});
}

} // namespace sounds
