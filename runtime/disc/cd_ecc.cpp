#include "runtime/disc/cd_ecc.h"

#include <bit>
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
//
// The codewords are worked side by side, eight to a 64-bit word: step `minor` of every
// codeword is one row of bytes, and the multiply by x acts on each byte of the word alone.
// For P a row is contiguous in the area (the stride is the row's width, and the walk never
// wraps); for Q the rows are gathered first, through the walk's index table.
constexpr int kPMajors = 86;
constexpr int kPMinors = 24;
constexpr int kQMajors = 52;
constexpr int kQMinors = 43;
constexpr int kLanes = 8;
constexpr int kPWords = (kPMajors + kLanes - 1) / kLanes; // 11
constexpr int kQWords = (kQMajors + kLanes - 1) / kLanes; // 7
constexpr int kQRowBytes = kQWords * kLanes;              // 56

// The area's 16-bit word that Q's codeword pair `pair` (codewords 2 * pair and
// 2 * pair + 1, its low and high byte) reads at step `minor`.
constexpr int kQPairs = kQMajors / 2;
struct QWalk {
    u16 word[kQMinors][kQPairs];
    constexpr QWalk() : word()
    {
        const int size = kQMajors * kQMinors;
        for (int pair = 0; pair < kQPairs; ++pair) {
            int at = pair * 86;
            for (int minor = 0; minor < kQMinors; ++minor) {
                word[minor][pair] = u16(at / 2);
                at += 88;
                if (at >= size)
                    at -= size;
            }
        }
    }
};

constexpr QWalk kQWalk;

inline u64 load_lanes(const u8* p)
{
    u64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Every byte multiplied by x in GF(2^8), each byte on its own.
inline u64 times_x(u64 v)
{
    return ((v & 0x7F7F7F7F7F7F7F7Full) << 1) ^ (((v >> 7) & 0x0101010101010101ull) * 0x1D);
}

// The parity of `majors` codewords whose step k is row k (rows `stride` bytes apart, each
// readable for words * 8 bytes; the bytes past `majors` only feed lanes that are dropped).
template <int kWords>
void parity_of_rows(const u8* rows, int majors, int minors, int stride, u8* parity)
{
    u64 a[kWords] = {};
    u64 b[kWords] = {};
    for (int minor = 0; minor < minors; ++minor, rows += stride) {
        for (int w = 0; w < kWords; ++w) {
            const u64 v = load_lanes(rows + w * kLanes);
            a[w] = times_x(a[w] ^ v);
            b[w] ^= v;
        }
    }
    u8 a_bytes[kWords * kLanes];
    u8 b_bytes[kWords * kLanes];
    std::memcpy(a_bytes, a, sizeof a_bytes);
    std::memcpy(b_bytes, b, sizeof b_bytes);
    for (int major = 0; major < majors; ++major) {
        const u8 sum = b_bytes[major];
        const u8 low = kTables.backward[kTables.forward[a_bytes[major]] ^ sum];
        parity[major] = low;
        parity[major + majors] = u8(low ^ sum);
    }
}

static_assert(std::endian::native == std::endian::little, "the lanes are read in memory order");

// P's last row is read 2 bytes past its 86 (into the sector's own P parity, which the
// dropped lanes alone see): a whole sector always follows.
static_assert(12 + kPMajors * kPMinors + (kPWords * kLanes - kPMajors) <= kCdSectorBytes);

void p_parity(const u8* sector, u8* out)
{
    parity_of_rows<kPWords>(sector + 12, kPMajors, kPMinors, kPMajors, out);
}

void q_parity(const u8* sector, u8* out)
{
    const u8* area = sector + 12;
    u8 rows[kQMinors][kQRowBytes] = {};
    for (int minor = 0; minor < kQMinors; ++minor)
        for (int pair = 0; pair < kQPairs; ++pair)
            std::memcpy(&rows[minor][pair * 2], area + kQWalk.word[minor][pair] * 2, 2);
    parity_of_rows<kQWords>(&rows[0][0], kQMajors, kQMinors, kQRowBytes, out);
}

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
