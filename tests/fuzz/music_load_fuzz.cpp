// Any bytes as the music file, read only: the header takes the bytes the file has, each of the
// four tracks holds exactly its step words (zero where the file ends), and a length the game
// refuses leaves no track at all. No synthesis, no sequencer: the whole-path target plays them.
#include "fuzz/fuzz_common.h"

#include "formats/music_format.h"
#include "music/music_file.h"

#include <cstring>

namespace music_load_fuzz {

constexpr int32_t MAX_TRACK_WORDS = 1 << 20; // the longest track the game takes

// The byte at `at` of the input, 0 past its end (a zero header is where a short file ends).
uint8_t ByteAt(const uint8_t* data, size_t size, size_t at) {
    return at < size ? data[at] : 0;
}

uint32_t WordAt(const uint8_t* data, size_t size, size_t at) {
    return uint32_t(ByteAt(data, size, at)) | uint32_t(ByteAt(data, size, at + 1)) << 8 |
           uint32_t(ByteAt(data, size, at + 2)) << 16 | uint32_t(ByteAt(data, size, at + 3)) << 24;
}

} // namespace music_load_fuzz

int MusicLoadFuzzOne(const uint8_t* data, size_t size) {
    using namespace music_load_fuzz;
    using namespace music_layout;
    Song().Music = MusicHeader{};
    ReleaseMusicTracks();

    int loaded = FuzzLoadMusic(data, size);

    int32_t length = static_cast<int32_t>(WordAt(data, size, OFFSET_LENGTH));
    FUZZ_CHECK(Song().Music.length == length);
    FUZZ_CHECK(Song().Music.stepMs == static_cast<int32_t>(WordAt(data, size, OFFSET_STEP_MS)));
    FUZZ_CHECK(Song().Music.drumVolume == static_cast<int32_t>(WordAt(data, size, OFFSET_DRUM_VOLUME)));
    for (int i = 0; i < MUSIC_INSTRUMENT_COUNT; ++i) {
        size_t record = OFFSET_INSTRUMENTS + static_cast<size_t>(INSTRUMENT_BYTES) * i;
        FUZZ_CHECK(Song().Music.instruments[i].octave == ByteAt(data, size, record + RECORD_OCTAVE));
        FUZZ_CHECK(Song().Music.instruments[i].sampleLength ==
                   WordAt(data, size, record + RECORD_SAMPLE_LENGTH));
        FUZZ_CHECK(static_cast<uint8_t>(Song().Music.instruments[i].envelope[MUSIC_ENVELOPE_SIZE - 1]) ==
                   ByteAt(data, size, record + RECORD_ENVELOPE + MUSIC_ENVELOPE_SIZE - 1));
    }
    bool takes = length >= 0 && length <= MAX_TRACK_WORDS;
    FUZZ_CHECK(loaded == (takes ? 1 : 0));
    for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        FUZZ_CHECK((Song().MusicTracks[t] != nullptr) == takes);
        if (!takes) continue;
        size_t start = HEADER_BYTES + static_cast<size_t>(t) * static_cast<size_t>(length) * 4u;
        // The words the file reaches one by one; past its end the first and the last are zero.
        size_t reached = size > start ? (size - start + 3) / 4 : 0;
        size_t words = static_cast<size_t>(length);
        for (size_t w = 0; w < words && w < reached; ++w)
            FUZZ_CHECK(Song().MusicTracks[t][w] == WordAt(data, size, start + w * 4));
        if (reached < words)
            FUZZ_CHECK(Song().MusicTracks[t][reached] == 0 && Song().MusicTracks[t][words - 1] == 0);
    }
    ReleaseMusicTracks();
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return MusicLoadFuzzOne(data, size);
}
#endif
