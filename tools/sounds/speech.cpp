#include "speech.h"

#include "formats/byte_order.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "wave_file.h"

namespace sounds {

constexpr double SPEECH_PEAK = 90.0;    // -3 dBFS of the 8-bit range, room for what sounds with it
constexpr double TRIM_RATIO = 0.01;     // quieter than -40 dB of the peak counts as silence
constexpr double LEAD_SEC = 0.002;      // kept before the first sound, for a clean onset
constexpr double TAIL_FADE_SEC = 0.012; // fade over the end of the word itself
constexpr double MIN_TAIL_SEC = 0.01;   // silence the word must leave at the end

bool FitSpeech(const std::string& rawPath, int count, Samples& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(rawPath, bytes)) {
        error = "cannot read " + rawPath;
        return false;
    }
    Take take(bytes.size() / 2);
    double loudest = 0.0;
    for (size_t i = 0; i < take.size(); ++i) {
        const int16_t v = static_cast<int16_t>(ReadLe16(&bytes[2 * i]));
        take[i] = v / 32768.0;
        loudest = std::max(loudest, std::fabs(take[i]));
    }
    if (loudest == 0.0) {
        error = rawPath + " is silent";
        return false;
    }
    const auto loud = [&](double s) { return std::fabs(s) >= TRIM_RATIO * loudest; };
    const auto first = std::find_if(take.begin(), take.end(), loud) - take.begin();
    const auto last = take.rend() - std::find_if(take.rbegin(), take.rend(), loud);
    const long begin = std::max(0L, static_cast<long>(first) - Frames(LEAD_SEC));
    Take word(take.begin() + begin, take.begin() + last);
    if (static_cast<long>(word.size()) > count - Frames(MIN_TAIL_SEC)) {
        error = rawPath + " lasts " + std::to_string(word.size()) + " samples, more than fits in " +
                std::to_string(count);
        return false;
    }
    const int fade = std::min(static_cast<int>(word.size()), Frames(TAIL_FADE_SEC));
    for (int i = 0; i < fade; ++i)
        word[word.size() - 1 - i] *= 0.5 - 0.5 * std::cos(PI * i / fade);
    word.resize(count, 0.0);
    out = Finish(word, {SPEECH_PEAK, LEAD_SEC, 0.001, 0.0});
    return true;
}

} // namespace sounds
