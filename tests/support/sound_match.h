// The game's sounds found in a recording, as an ear would pick them out: cross-correlation of the
// recording with each WAVE sample gives where it starts, and a least-squares fit of all the
// placed samples together gives the level of each on each side (sounds that overlap share the
// fit instead of counting twice). Used by the sound-server tests and the latency benchmark.
#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A recording as two channels of 16-bit units.
struct StereoTrack {
    std::vector<double> left, right;
    size_t Frames() const { return left.size(); }
};
StereoTrack TrackOf(const std::vector<int16_t>& interleaved);

// A WAVE sample of the game's layout as the mixer plays it at full volume: (byte - 128) * 256.
std::vector<double> LoadGameWave(const std::string& path);

// The spectrum of a track's mid channel, kept to correlate many sounds against it.
struct TrackSpectrum {
    size_t frames = 0;
    size_t size = 0; // a power of two, at least the frames and the longest sound
    std::vector<std::complex<double>> bins;
    std::vector<double> energy; // prefix sums of the squared mid channel
};
TrackSpectrum SpectrumOf(const StereoTrack& track, size_t longestSound);

struct Onset {
    size_t frame;
    double score; // normalised correlation, 1 for the sound alone and at any level
};
// Every start of `sound` in frames from..to with a score of at least `threshold`, each the best
// within a sound's length around it, in order of time.
std::vector<Onset> FindOnsets(const TrackSpectrum& track, const std::vector<double>& sound, double threshold,
                              size_t from, size_t to);

struct PlacedSound {
    const std::vector<double>* sound;
    size_t frame;
    size_t length = SIZE_MAX; // fewer frames when a restart of the same slot cut it short
    size_t Length() const { return std::min(length, sound->size()); }
};
struct SoundLevel {
    double left, right; // amplitude against the sound at full volume, 1 = unity
};
// The levels of all the placed sounds at once, by least squares over the whole track.
std::vector<SoundLevel> FitLevels(const StereoTrack& track, const std::vector<PlacedSound>& placed);

double Decibels(double amplitude);
