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
        RUN(6);
        r[A3] = kDirectoryCache + kPortCacheBytes * r[A0];
        GOTO_IF(static_cast<i32>(r[A2]) < 0 || r[A2] >= ops::kMaxFileSectors || r[A1] >= kEntries, 0xBFC025E4);
    RESUME(0xBFC025AC)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[A2]) >= static_cast<i32>(ops::kSectorsPerBlock), 0xBFC025C8);
    RESUME(0xBFC025B8)
        RUN(4);
        r[V0] = ops::kSectorsPerBlock * r[A1] + r[A2] + ops::kSectorsPerBlock;
        RETURN();
    RESUME(0xBFC025C8)
        RUN(2);
        r[A1] = LOAD16S(r[A3] + kEntryBytes * r[A1] + kEntryNext);
        RUN(4);
        r[A2] -= ops::kSectorsPerBlock;
        r[V1] = 0xFFFFFFFFu;
        GOTO_IF(r[A1] < kEntries, 0xBFC025AC);
    RESUME(0xBFC025E4)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        RETURN();
    ROUTINE_END
}

// a0 = port, a1 = card sector: 36 + k for the first entry k of the port's broken-sector list
// that holds the sector, else -1. a2 walks the list, v1 = k, a3 = the list's length.
BIOS_ROUTINE(VireZAZI, 1FC025EC, 21, 0xBFC02608, not_taken(0xBFC02618), 0xBFC02624, 0xBFC02630, 0xBFC02638)
{
    ROUTINE_BEGIN
        RUN(7);
        r[A2] = kBrokenList + 4 * kBrokenEntries * r[A0];
        r[V1] = 0;
        r[A3] = kBrokenEntries;
    RESUME(0xBFC02608)
        r[V0] = LOAD32(r[A2]);
        RUN(3);
        GOTO_IF(r[V0] == r[A1], 0xBFC02624);
    NOT_TAKEN(0xBFC02618)
        RUN(3);
        r[V1] += 1;
        r[A2] += 4;
        GOTO(0xBFC02630);
    RESUME(0xBFC02624)
        RUN(3);
        r[V0] = r[V1] + ops::kFirstReplacementFrame;
        RETURN();
    RESUME(0xBFC02630)
        RUN(2);
        GOTO_IF(r[V1] != r[A3], 0xBFC02608);
    RESUME(0xBFC02638)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        RETURN();
    ROUTINE_END
}
