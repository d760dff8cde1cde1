// CRC-32 of zlib and PNG (reflected, polynomial 0xEDB88320, preset 0xFFFFFFFF, final
// inversion): the cheap identity and change check used across the runtime.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

// Running register after the bytes; no preset and no final inversion, so calls chain:
// start from 0xFFFFFFFF and invert the last result. A count of 0 returns the register.
u32 crc32_update(u32 crc, const void* data, size_t size);

// The table-driven path alone (slicing-by-8), bit for bit the same result. crc32_update
// takes it for short buffers and on hosts without carry-less multiply; tests and
// benchmarks call it to check and measure both paths.
u32 crc32_update_portable(u32 crc, const void* data, size_t size);

// The finished CRC-32 of one buffer (0 for an empty one).
u32 crc32_compute(const void* data, size_t size);
