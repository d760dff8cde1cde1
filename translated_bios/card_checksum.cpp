// The memory card's frame checksum: byte 127 of a frame is the XOR of bytes 0-126. One
// routine stores it before a frame goes to the card, the other tests a frame that came back.
// Both are leaves that touch only v0, v1, a1 and a2: a1 counts up from 0, v0 gathers the XOR.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// Stores the checksum; byte 127 is never read, so its old value does not matter.
BIOS_ROUTINE(VireZAZI, 1FC0039C, 10, 0xBFC003A8, 0xBFC003BC)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = 0;
        r[A1] = 0;
    RESUME(0xBFC003A8)
        r[A2] = r[A0] + r[A1];
        r[V1] = LOAD8U(r[A2]);
        RUN(4);
        r[V0] ^= r[V1];
        r[A1] += 1;
        GOTO_IF(static_cast<i32>(r[A1]) < static_cast<i32>(kChecksumByte), 0xBFC003A8);
    RESUME(0xBFC003BC)
        RUN(1);
        STORE8(r[A0] + kChecksumByte, r[V0] & 0xFF);
        RETURN();
    ROUTINE_END
}

// 1 when byte 127 equals the XOR of bytes 0-126, else 0.
BIOS_ROUTINE(VireZAZI, 1FC003C4, 13, 0xBFC003D0, 0xBFC003E4)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = 0;
        r[A1] = 0;
    RESUME(0xBFC003D0)
        r[A2] = r[A0] + r[A1];
        r[V1] = LOAD8U(r[A2]);
        RUN(4);
        r[V0] ^= r[V1];
        r[A1] += 1;
        GOTO_IF(static_cast<i32>(r[A1]) < static_cast<i32>(kChecksumByte), 0xBFC003D0);
    RESUME(0xBFC003E4)
        r[V1] = LOAD8U(r[A0] + kChecksumByte);
        RUN(4);
        r[V0] = (r[V1] ^ r[V0]) == 0 ? 1 : 0;
        RETURN();
    ROUTINE_END
}
