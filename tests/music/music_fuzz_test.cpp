// The music player on a machine short of memory. Its fuzz target (seeds, kept inputs and the
// bounded libFuzzer run) is in fuzz_regressions_test with the others; this needs a program of its
// own, whose allocator refuses large blocks.
#include "music/music_file.h"
#include "support/le_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Here a block beyond 2 MB is refused, as on a machine short of memory (only this program's
// allocator).
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=2";
}

namespace {

TEST(MusicFuzz, ABlockTheAllocatorRefusesMeansNoMusic) {
#if defined(__SANITIZE_ADDRESS__)
    // A million steps are taken, but their 4 MB block is more than the allocator gives here.
    std::string bytes(music_layout::HEADER_BYTES + 64, '\x11');
    Put32(bytes, music_layout::OFFSET_LENGTH, 1u << 20);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(LoadMusicStream(file), 0);
    std::fclose(file);
    EXPECT_EQ(Song().Music.length, 1 << 20);
    for (uint32_t* track : Song().MusicTracks)
        EXPECT_EQ(track, nullptr);
#else
    GTEST_SKIP() << "the allocator refuses large blocks only in the sanitized build";
#endif
}

} // namespace
