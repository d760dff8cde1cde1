// SHA-1 (FIPS 180-4), for the digests other formats name by it (CHD headers, cartridge
// image lists). Not for anything that must resist collisions: that is SHA-256's job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

// Compression of one 64-byte block into the five state words.
void psx_sha1_block(u32 state[5], const u8 block[64]);
void psx_sha1_compute(const void* data, size_t size, u8 out[20]);
