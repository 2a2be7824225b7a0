/*
 * Turns noise and oscillator output into finished 8-bit sounds. A recipe designs its filters once,
 * then calls NextNoise and Filter sample by sample in time order, because both keep their history
 * in the struct passed to them. The three filter designs share the same denominator and differ in
 * their numerator. Finish needs the complete take, since its scale comes from the loudest sample.
 */
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace sounds {

double NextNoise(Noise& noise) {
    // xorshift32: plenty for noise bursts and reproducible on every machine.
    uint32_t x = noise.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    noise.state = x;
    return static_cast<double>(x) / 2147483648.0 - 1.0;
}

// Dividing by a0 here lets Filter leave it out. The four zeros are the history, so each filter
// starts from silence.
static Biquad Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0, 0.0, 0.0, 0.0, 0.0};
}

Biquad LowPass(double hz, double q) {
    const double w = 2.0 * PI * hz / SAMPLE_RATE;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    return Normalised((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad HighPass(double hz, double q) {
    const double w = 2.0 * PI * hz / SAMPLE_RATE;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    return Normalised((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad BandPass(double hz, double q) {
    const double w = 2.0 * PI * hz / SAMPLE_RATE;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    return Normalised(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

double Filter(Biquad& f, double x) {
    const double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
    // The older value moves first; setting x1 before x2 would lose the previous input.
    f.x2 = f.x1;
    f.x1 = x;
    f.y2 = f.y1;
    f.y1 = y;
    return y;
}

int Frames(double seconds) {
    return static_cast<int>(std::lround(seconds * SAMPLE_RATE));
}

double Decay(double t, double tau) {
    return std::exp(-t / tau);
}

static double RaisedCosine(double x) {
    return 0.5 - 0.5 * std::cos(PI * std::clamp(x, 0.0, 1.0));
}

Samples Finish(Take take, const FinishRecipe& recipe) {
    const int n = static_cast<int>(take.size());
    if (recipe.dcHz > 0.0) {
        // One-pole high-pass: keeps the centre at 128 without touching the punch.
        const double r = std::exp(-2.0 * PI * recipe.dcHz / SAMPLE_RATE);
        double lastIn = 0.0;
        double lastOut = 0.0;
        for (double& s : take) {
            const double out = s - lastIn + r * lastOut;
            lastIn = s;
            lastOut = out;
            s = out;
        }
    }
    // At least one frame each, so the first and last samples get gain 0 and become exactly 128.
    const int fadeIn = std::max(1, Frames(recipe.fadeInSec));
    const int fadeOut = std::max(1, Frames(recipe.fadeOutSec));
    for (int i = 0; i < n; ++i) {
        double gain = 1.0;
        if (i < fadeIn) gain *= RaisedCosine(static_cast<double>(i) / fadeIn);
        if (i >= n - fadeOut) gain *= RaisedCosine(static_cast<double>(n - 1 - i) / fadeOut);
        take[i] *= gain;
    }
    double loudest = 0.0;
    for (double s : take)
        loudest = std::max(loudest, std::fabs(s));
    // Measured after the fades, so they cannot lower the peak. With peak 118 and loudest 2.0 the
    // scale is 59, and -2.0 becomes 10. A silent take gets scale 0 and comes out as all 128.
    const double scale = loudest > 0.0 ? recipe.peak / loudest : 0.0;
    Samples bytes(take.size());
    for (int i = 0; i < n; ++i) {
        const long v = std::lround(128.0 + take[i] * scale);
        bytes[i] = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
    }
    return bytes;
}

} // namespace sounds
