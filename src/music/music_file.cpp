// The music file is read once at start into the header and four zero-filled blocks of step
// words. Every field is read byte by byte, so a short, long or damaged file can only give odd
// music, never a read or write outside the blocks.
#include "music/music_file.h"

#include "music/music_layout.h"
#include "platform/little_endian.h"
#include "sound/sound_table.h"
#include "sound/voice_synth.h"

#include <cstdio>
#include <cstdlib>

namespace {

MusicSong Loaded;
MusicHeader& Music = Loaded.Music;
uint32_t* (&MusicTracks)[MUSIC_TRACK_COUNT] = Loaded.MusicTracks;

constexpr const char* MUSIC_FILE = "Morvelin.sqm";
using namespace music_layout;

constexpr int DRUM_SOFT_PERCENT = 70;

// The header as it stands, so that a short read replaces only the bytes the file has.
void EncodeHeader(uint8_t* bytes) {
    WriteLe(bytes + OFFSET_STEP_MS, static_cast<uint32_t>(Music.stepMs), 4);
    WriteLe(bytes + OFFSET_LOOP_START, static_cast<uint32_t>(Music.loopStart), 4);
    WriteLe(bytes + OFFSET_END_STEP, static_cast<uint32_t>(Music.endStep), 4);
    WriteLe(bytes + OFFSET_LENGTH, static_cast<uint32_t>(Music.length), 4);
    for (int i = 0; i < MUSIC_INSTRUMENT_COUNT; ++i) {
        const InstrumentRecord& in = Music.instruments[i];
        uint8_t* record = bytes + OFFSET_INSTRUMENTS + INSTRUMENT_BYTES * i;
        record[RECORD_OCTAVE] = in.octave;
        WriteLe(record + RECORD_SAMPLE_LENGTH, in.sampleLength, 4);
        WriteLe(record + RECORD_VOLUME, static_cast<uint32_t>(in.volume), 4);
        for (int k = 0; k < MUSIC_WAVE_SIZE; ++k)
            record[RECORD_WAVE + k] = static_cast<uint8_t>(in.wave[k]);
        for (int k = 0; k < MUSIC_ENVELOPE_SIZE; ++k)
            record[RECORD_ENVELOPE + k] = static_cast<uint8_t>(in.envelope[k]);
    }
    WriteLe(bytes + OFFSET_DRUM_VOLUME, static_cast<uint32_t>(Music.drumVolume), 4);
}

void DecodeHeader(const uint8_t* bytes) {
    Music.stepMs = static_cast<int32_t>(ReadLe32(bytes + OFFSET_STEP_MS));
    Music.loopStart = static_cast<int32_t>(ReadLe32(bytes + OFFSET_LOOP_START));
    Music.endStep = static_cast<int32_t>(ReadLe32(bytes + OFFSET_END_STEP));
    Music.length = static_cast<int32_t>(ReadLe32(bytes + OFFSET_LENGTH));
    for (int i = 0; i < MUSIC_INSTRUMENT_COUNT; ++i) {
        InstrumentRecord& in = Music.instruments[i];
        const uint8_t* record = bytes + OFFSET_INSTRUMENTS + INSTRUMENT_BYTES * i;
        in.octave = record[RECORD_OCTAVE];
        in.sampleLength = ReadLe32(record + RECORD_SAMPLE_LENGTH);
        in.volume = static_cast<int32_t>(ReadLe32(record + RECORD_VOLUME));
        for (int k = 0; k < MUSIC_WAVE_SIZE; ++k)
            in.wave[k] = static_cast<int8_t>(record[RECORD_WAVE + k]);
        for (int k = 0; k < MUSIC_ENVELOPE_SIZE; ++k)
            in.envelope[k] = static_cast<int8_t>(record[RECORD_ENVELOPE + k]);
    }
    Music.drumVolume = static_cast<int32_t>(ReadLe32(bytes + OFFSET_DRUM_VOLUME));
}

// A million steps is hours of music. Longer tracks are refused as memory that is not there, so
// that no file can make the game hold more than 16 MB of step words or read for seconds.
constexpr int32_t MUSIC_MAX_LENGTH = 1 << 20;

// A zero-filled block of `length` words, or null when the length is negative or beyond
// MUSIC_MAX_LENGTH, or the memory is not there.
uint32_t* ObtainTrackBlock(int32_t length) {
    if (length < 0 || length > MUSIC_MAX_LENGTH) return nullptr;
    // An empty track still gets a block: a null one would mean no music.
    size_t words = length == 0 ? 1 : static_cast<size_t>(length);
    return static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
}

// Reads up to `length` words; the words the file no longer has stay zero, silent steps.
void ReadTrack(std::FILE* file, uint32_t* block, int32_t length) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(block);
    size_t got = std::fread(bytes, 1, static_cast<size_t>(length) * 4u, file);
    for (size_t word = 0; word * 4 < got; ++word)
        block[word] = ReadLe32(bytes + word * 4);
}

} // namespace

MusicSong& Song() {
    return Loaded;
}

void ReleaseMusicTracks() {
    for (uint32_t*& track : MusicTracks) {
        std::free(track);
        track = nullptr;
    }
}

int LoadMusicStream(std::FILE* file) {
    ReleaseMusicTracks();
    uint8_t header[HEADER_BYTES] = {};
    EncodeHeader(header);
    size_t got = std::fread(header, 1, sizeof header, file);
    (void)got; // a short header keeps the rest of what it was
    DecodeHeader(header);
    for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        uint32_t* block = ObtainTrackBlock(Music.length);
        if (!block) {
            ReleaseMusicTracks();
            return 0;
        }
        MusicTracks[t] = block;
        ReadTrack(file, block, Music.length);
    }
    return 1;
}

int LoadMusicFileFrom(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    int loaded = LoadMusicStream(file);
    std::fclose(file);
    return loaded;
}

int LoadMusicFile() {
    return LoadMusicFileFrom(MUSIC_FILE);
}

void PrepareMusic() {
    for (int i = 0; i < MUSIC_INSTRUMENT_COUNT; ++i) {
        const InstrumentRecord& in = Music.instruments[i];
        int firstSlot = VOICE_SLOT_BASE + VOICES_PER_TRACK * i;
        int32_t multiplier = static_cast<int32_t>(1u << (in.octave % 32));
        for (int v = 0; v < VOICES_PER_TRACK; ++v)
            ClearSoundSlot(firstSlot + v);
        BuildInstrumentVoices(in.wave, in.envelope, multiplier, in.sampleLength, firstSlot);
        for (int v = 0; v < VOICES_PER_TRACK; ++v)
            SetSlotVolume(firstSlot + v, in.volume);
    }
    // The product wraps in 32 bits as the player's arithmetic does; the division truncates.
    int32_t soft = static_cast<int32_t>(static_cast<uint32_t>(Music.drumVolume) * DRUM_SOFT_PERCENT) / 100;
    for (int d = 0; d < DRUM_KIT_SLOT_COUNT; ++d)
        SetSlotVolume(DrumKitSlots[d], d % 2 == 0 ? Music.drumVolume : soft);
}
