// libFuzzer entry: the bytes of each input are a music file.
#include "music_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return music_fuzz::RunMusicInput(data, size);
}
