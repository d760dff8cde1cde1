#include "runtime/disc/cd_ecc.h"

#include <cstring>
#include "runtime/platform/psx_types.h"

namespace PS1 {

const u8 kCdSyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

namespace {

// forward[i] = i * x in GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1; backward undoes
// "multiply by (x + 1)" so the two parity bytes of each codeword come out directly.
struct EccTables {
    u8 forward[256];
    u8 backward[256];
    constexpr EccTables() : forward(), backward()
    {
        for (int i = 0; i < 256; ++i) {
            int j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            forward[i] = u8(j);
            backward[i ^ j] = u8(i);
        }
    }
};

constexpr EccTables kTables;

// One parity family over the 2236 (Q) or 2064 (P) bytes from offset 12. The bytes are
// read as 16-bit words in a grid; each of major_count codewords walks minor_count bytes
// with a fixed stride, wrapping over the area, and yields two parity bytes that land at
// parity[major] and parity[major + major_count].
void compute_parity(const u8* area, int major_count, int minor_count, int major_mult,
                    int minor_inc, u8* parity)
{
    int size = major_count * minor_count;
    for (int major = 0; major < major_count; ++major) {
        int index = (major >> 1) * major_mult + (major & 1);
        u8 a = 0;
        u8 b = 0;
        for (int minor = 0; minor < minor_count; ++minor) {
            u8 value = area[index];
            index += minor_inc;
            if (index >= size)
                index -= size;
            a ^= value;
            b ^= value;
            a = kTables.forward[a];
        }
        a = kTables.backward[kTables.forward[a] ^ b];
        parity[major] = a;
        parity[major + major_count] = u8(a ^ b);
    }
}

void p_parity(const u8* sector, u8* out) { compute_parity(sector + 12, 86, 24, 2, 86, out); }
void q_parity(const u8* sector, u8* out) { compute_parity(sector + 12, 52, 43, 86, 88, out); }

} // namespace

// Mode 2 Form 1 parity leaves the header out (it is computed as if the four header bytes
// were zero), so that a sector keeps its parity wherever it is placed on the disc.
constexpr int kModeByte = 15;

void cd_ecc_generate(u8* sector)
{
    u8 header[4] = {};
    const bool mode2 = sector[kModeByte] == 2;
    if (mode2) {
        std::memcpy(header, sector + 12, 4);
        std::memset(sector + 12, 0, 4);
    }
    p_parity(sector, sector + kCdEccPOffset);
    q_parity(sector, sector + kCdEccQOffset);
    if (mode2)
        std::memcpy(sector + 12, header, 4);
}

bool cd_ecc_verify(const u8* sector)
{
    u8 copy[kCdSectorBytes];
    std::memcpy(copy, sector, kCdSectorBytes);
    cd_ecc_generate(copy);
    return std::memcmp(copy + kCdEccPOffset, sector + kCdEccPOffset, kCdSectorBytes - kCdEccPOffset) == 0;
}

} // namespace PS1
