// The error-correcting parity of a Mode 1 or Mode 2 Form 1 CD sector (the P and Q
// Reed-Solomon codes over GF(2^8)). CD codecs of the CHD format drop the sync pattern and
// the parity of sectors whose parity checks out and expect the reader to rebuild them.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

namespace PS1 {

inline constexpr int kCdSectorBytes = 2352;
inline constexpr int kCdEccPOffset = 2076; // 172 bytes of P parity
inline constexpr int kCdEccQOffset = 2248; // 104 bytes of Q parity

// The 12-byte sync pattern that opens every data sector.
extern const u8 kCdSyncPattern[12];

// Writes the P and Q parity from bytes 12..2075, in place: for Mode 1 the header, user
// data, EDC and zero area; for Mode 2 (mode byte 2) the same with the header taken as zero.
void cd_ecc_generate(u8* sector);

// True when the stored P and Q parity equal what the sector's bytes give.
bool cd_ecc_verify(const u8* sector);

} // namespace PS1
