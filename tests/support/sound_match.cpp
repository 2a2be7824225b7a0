/*
 * Finds known sounds in a recorded stereo track and measures how loud each one is. TrackOf splits
 * the samples into channels, SpectrumOf transforms their mid channel once, and FindOnsets reuses
 * that spectrum for each sound to get start frames. The caller turns those into PlacedSound
 * entries for FitLevels, which works on the two channels themselves. A PlacedSound only points at
 * its samples, so that vector must outlive it.
 */
#include "support/sound_match.h"

#include "support/run_game_process.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Joins the bytes lowest first: hex 10 27 00 00 gives 0x2710, or 10000. The caller makes sure they
// lie inside the string.
uint32_t Le(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// An in-place radix-2 transform, so the length must be a power of two. The first loop puts the
// elements in bit-reversed order, which lets each pass join neighbouring half blocks into blocks
// of `length`. The directions differ only in the sign of the angle and the final division by n.
void Fft(std::vector<std::complex<double>>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        double angle = 2 * std::numbers::pi / double(length) * (inverse ? 1 : -1);
        std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w(1);
            for (size_t k = 0; k < length / 2; ++k) {
                std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
    if (inverse)
        for (std::complex<double>& value : a)
            value /= double(n);
}

// Solves a small dense system in place by elimination with partial pivoting.
std::vector<double> Solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < n; ++row)
            if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        // Without a usable pivot the unknown becomes 0 below. If the only two sounds are the same
        // one at the same frame, their rows are equal: the first takes the whole gain and the
        // second gets 0.
        if (a[col][col] == 0) continue;
        for (size_t row = col + 1; row < n; ++row) {
            double factor = a[row][col] / a[col][col];
            for (size_t k = col; k < n; ++k)
                a[row][k] -= factor * a[col][k];
            b[row] -= factor * b[col];
        }
    }
    std::vector<double> x(n, 0.0);
    for (size_t row = n; row-- > 0;) {
        double sum = b[row];
        for (size_t k = row + 1; k < n; ++k)
            sum -= a[row][k] * x[k];
        x[row] = a[row][row] != 0 ? sum / a[row][row] : 0.0;
    }
    return x;
}

double Overlap(const PlacedSound& a, const PlacedSound& b) {
    size_t start = std::max(a.frame, b.frame);
    size_t end = std::min(a.frame + a.Length(), b.frame + b.Length());
    double sum = 0;
    for (size_t t = start; t < end; ++t)
        sum += (*a.sound)[t - a.frame] * (*b.sound)[t - b.frame];
    return sum;
}

} // namespace

StereoTrack TrackOf(const std::vector<int16_t>& interleaved) {
    StereoTrack track;
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        track.left.push_back(interleaved[i]);
        track.right.push_back(interleaved[i + 1]);
    }
    return track;
}

std::vector<double> LoadGameWave(const std::string& path) {
    std::string bytes = ReadFile(path);
    std::vector<double> sound;
    // The sample count is read at byte 54 and the samples from 58 on, so a shorter file gives an
    // empty sound. A count past the file's end is cut to the bytes present.
    if (bytes.size() < 58) return sound;
    uint32_t n = Le(bytes, 54, 4);
    for (uint32_t i = 0; i < n && 58 + i < bytes.size(); ++i)
        sound.push_back((double(uint8_t(bytes[58 + i])) - 128.0) * 256.0);
    return sound;
}

TrackSpectrum SpectrumOf(const StereoTrack& track, size_t longestSound) {
    TrackSpectrum spectrum;
    spectrum.frames = track.Frames();
    spectrum.size = 1;
    // 48000 frames and a longest sound of 10000 give 65536, a power of two as Fft needs; the bins
    // after the track stay zero.
    while (spectrum.size < spectrum.frames + longestSound)
        spectrum.size <<= 1;
    spectrum.bins.assign(spectrum.size, 0.0);
    // One entry more than the frames, so that energy[b] - energy[a] covers frames a to b - 1 right
    // up to the end.
    spectrum.energy.assign(spectrum.frames + 1, 0.0);
    for (size_t t = 0; t < spectrum.frames; ++t) {
        double mid = (track.left[t] + track.right[t]) / 2;
        spectrum.bins[t] = mid;
        spectrum.energy[t + 1] = spectrum.energy[t] + mid * mid;
    }
    Fft(spectrum.bins, false);
    return spectrum;
}

std::vector<Onset> FindOnsets(const TrackSpectrum& track, const std::vector<double>& sound, double threshold,
                              size_t from, size_t to) {
    std::vector<Onset> onsets;
    const size_t n = sound.size();
    if (n == 0 || track.frames < n) return onsets;
    std::vector<std::complex<double>> bins(track.size, 0.0);
    double soundEnergy = 0;
    for (size_t i = 0; i < n; ++i) {
        bins[i] = sound[i];
        soundEnergy += sound[i] * sound[i];
    }
    Fft(bins, false);
    // The conjugate makes this a correlation: after the inverse transform, bins[t] is the sum of
    // track[t + i] * sound[i].
    for (size_t k = 0; k < track.size; ++k)
        bins[k] = track.bins[k] * std::conj(bins[k]);
    Fft(bins, true);
    // The last start at which the whole sound still fits, which also keeps energy[t + n] in range.
    to = std::min(to, track.frames - n);
    std::vector<double> score(to + 1, 0.0);
    for (size_t t = from; t <= to; ++t) {
        double energy = track.energy[t + n] - track.energy[t];
        // Dividing by the root of both energies cancels the level: the sound at half volume has
        // half the correlation and a quarter of the window energy, so it still scores 1.
        score[t] = energy > 0 ? bins[t].real() / std::sqrt(energy * soundEnergy) : 0.0;
    }
    for (size_t t = from; t <= to; ++t) {
        if (score[t] < threshold) continue;
        size_t low = t > from + n ? t - n : from;
        size_t high = std::min(to, t + n);
        bool best = true;
        for (size_t u = low; u <= high && best; ++u)
            best = score[u] < score[t] || (score[u] == score[t] && u >= t);
        if (best) onsets.push_back(Onset{t, score[t]});
    }
    return onsets;
}

// Solves the normal equations of the fit. The matrix holds the product of each pair of sounds
// where they overlap in time, and each right-hand side the product of one channel with each sound.
// Both channels share the matrix, which Solve takes by value and so leaves intact for the second
// call.
std::vector<SoundLevel> FitLevels(const StereoTrack& track, const std::vector<PlacedSound>& placed) {
    const size_t n = placed.size();
    std::vector<std::vector<double>> gram(n, std::vector<double>(n, 0.0));
    std::vector<double> left(n, 0.0), right(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j)
            gram[i][j] = Overlap(placed[i], placed[j]);
        const PlacedSound& p = placed[i];
        for (size_t k = 0; k < p.Length() && p.frame + k < track.Frames(); ++k) {
            left[i] += track.left[p.frame + k] * (*p.sound)[k];
            right[i] += track.right[p.frame + k] * (*p.sound)[k];
        }
    }
    std::vector<double> gainLeft = Solve(gram, left), gainRight = Solve(gram, right);
    std::vector<SoundLevel> levels(n);
    for (size_t i = 0; i < n; ++i)
        levels[i] = SoundLevel{gainLeft[i], gainRight[i]};
    return levels;
}

double Decibels(double amplitude) {
    // The floor keeps log10 away from zero: silence reads -180 dB, and 0.5 about -6 dB.
    return 20.0 * std::log10(std::max(std::abs(amplitude), 1e-9));
}
