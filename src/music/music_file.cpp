// The music file is read once at start into the header and four zero-filled blocks of step
// words. Every field is read byte by byte, so a short, long or damaged file can only give odd
// music, never a read or write outside the blocks.
#include "music/music_file.h"

#include "journal/journal.h"
#include "platform/data_dirs.h"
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
    size_t got = std::fread(bytes, 1, static_cast<size_t>(length) * STEP_WORD_BYTES, file);
    DecodeStepWords(bytes, (got + STEP_WORD_BYTES - 1) / STEP_WORD_BYTES, block);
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
    // The header as it stands, so that a short read replaces only the bytes the file has.
    uint8_t header[HEADER_BYTES] = {};
    EncodeMusicHeader(Music, header);
    size_t got = std::fread(header, 1, sizeof header, file);
    (void)got; // a short header keeps the rest of what it was
    DecodeMusicHeader(header, &Music);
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
    // No tune of the player's own here: the one installed with the game, read where it lies.
    std::string name = MUSIC_FILE;
    if (!JournalReplaying()) {
        std::FILE* own = std::fopen(MUSIC_FILE, "rb");
        if (own)
            std::fclose(own);
        else if (std::string installed = InstalledDataFile(MUSIC_FILE); !installed.empty())
            name = installed;
    }
    // Through the journal: a replay brings the music it was recorded with.
    std::FILE* file = JournalOpenMusicFile(name.c_str());
    if (!file) return 0;
    int loaded = LoadMusicStream(file);
    std::fclose(file);
    return loaded;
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
