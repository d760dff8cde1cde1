// SHA-1 (FIPS 180-4), for the digests other formats name by it (CHD headers, cartridge
// image lists). Not for anything that must resist collisions: that is SHA-256's job.
#pragma once

#include <cstddef>
#include <cstdint>

// Compression of one 64-byte block into the five state words.
void psx_sha1_block(uint32_t state[5], const uint8_t block[64]);
void psx_sha1_compute(const void* data, size_t size, uint8_t out[20]);
