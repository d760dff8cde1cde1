// Where a sector of a memory-card file lies on the card: the file's chain of 8 KiB blocks in
// the port's directory cache gives the block, and the port's broken-sector list the
// replacement frame that stands in for a sector that failed. Both are leaves that touch only
// v0, v1 and a0-a3, and change nothing; they run in thread and in interrupt context alike.
//
// A sector index that is negative or beyond what a chain of 15 blocks can hold, a first block
// outside the directory, and a chain link outside it all answer "no sector": the caller ends
// its transfer there instead of reaching another file's blocks or the card's own area.
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// a0 = port, a1 = the file's first block (directory index), a2 = sector index n within the
// file: the card sector, 64 x (block + 1) + n mod 64 in the chain's (n / 64)-th block, or -1.
// a3 = the port's directory cache.
BIOS_ROUTINE(VireZAZI, 1FC02594, 22, 0xBFC025AC, 0xBFC025B8, 0xBFC025C8, 0xBFC025E4)
{
    ROUTINE_BEGIN
        k.run(6);
        r[A3] = kDirectoryCache + kPortCacheBytes * r[A0];
        if (static_cast<i32>(r[A2]) < 0 || r[A2] >= ops::kMaxFileSectors || r[A1] >= kEntries)
            GOTO(0xBFC025E4);
    RESUME(0xBFC025AC)
        k.run(3);
        if (static_cast<i32>(r[A2]) >= static_cast<i32>(ops::kSectorsPerBlock))
            GOTO(0xBFC025C8);
    RESUME(0xBFC025B8)
        k.run(4);
        r[V0] = ops::kSectorsPerBlock * r[A1] + r[A2] + ops::kSectorsPerBlock;
        RETURN();
    RESUME(0xBFC025C8)
        k.run(2);
        r[A1] = k.load16s(r[A3] + kEntryBytes * r[A1] + kEntryNext);
        k.run(4);
        r[A2] -= ops::kSectorsPerBlock;
        r[V1] = 0xFFFFFFFFu;
        if (r[A1] < kEntries)
            GOTO(0xBFC025AC);
    RESUME(0xBFC025E4)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        RETURN();
    ROUTINE_END
}

// a0 = port, a1 = card sector: 36 + k for the first entry k of the port's broken-sector list
// that holds the sector, else -1. a2 walks the list, v1 = k, a3 = the list's length.
BIOS_ROUTINE(VireZAZI, 1FC025EC, 21, 0xBFC02608, 0xBFC02624, 0xBFC02630, 0xBFC02638)
{
    ROUTINE_BEGIN
        k.run(7);
        r[A2] = kBrokenList + 4 * kBrokenEntries * r[A0];
        r[V1] = 0;
        r[A3] = kBrokenEntries;
    RESUME(0xBFC02608)
        r[V0] = k.load32(r[A2]);
        k.run(3);
        if (r[V0] == r[A1])
            GOTO(0xBFC02624);
        k.run(3);
        r[V1] += 1;
        r[A2] += 4;
        GOTO(0xBFC02630);
    RESUME(0xBFC02624)
        k.run(3);
        r[V0] = r[V1] + ops::kFirstReplacementFrame;
        RETURN();
    RESUME(0xBFC02630)
        k.run(2);
        if (r[V1] != r[A3])
            GOTO(0xBFC02608);
    RESUME(0xBFC02638)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        RETURN();
    ROUTINE_END
}
