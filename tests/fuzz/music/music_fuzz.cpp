// libFuzzer entry: the bytes of each input are a music file.
#include "music_fuzz_target.h"

// A track block beyond 256 MB is refused by the allocator here, as a machine short of memory
// would refuse it: the loader's path for a block that cannot be obtained is fuzzed too, and no
// input spends seconds on gigabytes of zeros.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=256";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return music_fuzz::RunMusicInput(data, size);
}
