// SHA-256 (FIPS 180-4) for the digests that must resist collisions: the disc TOC
// fingerprint, mod files and plans. The context belongs to the caller; nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

struct psx_sha256_ctx {
    u32 state[8];
    u64 total;
    u8 block[64];
    u64 buffered;
};

void psx_sha256_init(psx_sha256_ctx* ctx);
void psx_sha256_update(psx_sha256_ctx* ctx, const void* data, size_t size);
// Writes the 32-byte digest. The context needs psx_sha256_init before further use.
void psx_sha256_final(psx_sha256_ctx* ctx, u8 out[32]);
void psx_sha256_compute(const void* data, size_t size, u8 out[32]);

// Which compression code runs. The best one this processor has is chosen at start-up: the
// SHA extensions, else the scalar rounds with the message schedule in AVX2 registers, else
// the portable code; all give the same digests. The switch is for tests and benchmarks,
// which check and measure every path; it is set before hashing starts, not while other
// threads hash.
enum class Sha256Path : int { kPortable, kVectorSchedule, kShaInstructions };
bool psx_sha256_path_available(Sha256Path path);
// Chooses the path when this processor has it; returns whether it is now in use.
bool psx_sha256_use_path(Sha256Path path);
void psx_sha256_use_best_path();
