// Little-endian words in the bytes of a file built or damaged by a test, through the game's own
// byte order.
#pragma once

#include "formats/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline void Put32(std::string& bytes, size_t at, uint32_t value) {
    WriteLe32(reinterpret_cast<uint8_t*>(&bytes[at]), value);
}

inline uint32_t Get32(const std::string& bytes, size_t at) {
    return ReadLe32(reinterpret_cast<const uint8_t*>(&bytes[at]));
}
