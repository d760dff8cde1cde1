// The bytes of a synthetic 512 KiB BIOS image for the frontend's test backends: a
// pseudo-random run from a seed (no real BIOS bytes), so each backend has an image of its
// own with a CRC-32 of its own.
#pragma once

#include <cstdint>
#include <vector>

namespace frontend_test {

inline std::vector<uint8_t> synthetic_image_bytes(uint32_t seed)
{
    std::vector<uint8_t> bytes(0x80000);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

} // namespace frontend_test
