// The kernel's memory fill (a0 address, a1 byte value, a2 count; v0 = a0): short ranges
// byte by byte, longer ones through a lead-in of single bytes (chosen by the 4-word table
// of the kernel image at 0x5A8, indexed by address & 3), then 256-byte blocks of 64 word
// stores and the rest byte by byte. A leaf without a frame; it changes a0-a2, v1 and t0-t2.
// a2 holds the last address of a byte run, t0 the word value, t1 the blocks, t2 the rest.
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// One word store of a block: the 64 of them are written out, without a counter.
#define FILL_WORD(i) STORE32(r[A0] + 4 * (i), r[T0]);

BIOS_ROUTINE(VireZAZI, 00000540, 110, 0x548, not_taken(0x550), 0x554, 0x55C, 0x568, 0x56C, 0x5B8, 0x5C0, 0x5C8, 0x5D0, 0x5D4,
             0x5D8, 0x6E0, 0x6E8, 0x6F0)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[A0];
        r[V1] = r[A2] < 32 ? 1 : 0;
    RESUME(0x548)
        RUN(2);
        GOTO_IF(r[A2] == 0, 0x568);
    NOT_TAKEN(0x550)
        RUN(1);
        GOTO_IF(r[V1] == 0, 0x56C);
    RESUME(0x554)
        RUN(2);
        r[A2] = r[A0] + r[A2] - 1;
    RESUME(0x55C)
        STORE8(r[A0], r[A1]);
        RUN(2);
        r[A0] += 1;
        GOTO_IF(r[A0] - 1 != r[A2], 0x55C);
    RESUME(0x568)
        // The return; its delay slot is the first word of the long way, which changes nothing
        // the caller keeps.
        RUN(1);
        RETURN();
    RESUME(0x56C)
        // The value as a word (the value register is not cut to a byte), the count less the
        // address's offset in its word, whole blocks and the rest.
        RUN(5);
        r[T0] = (r[A1] << 8) | r[A1];
        r[T0] |= r[T0] << 16;
        RUN(11);
        r[V1] = r[A0] & 3;
        r[A2] -= r[V1];
        r[T1] = r[A2] >> 8;
        r[T2] = r[A2] & 0xFF;
        r[V1] = LOAD32(kMemoryFillLeadIns + 4 * r[V1]);
        RUN(2);
        JUMP(r[V1]);
    RESUME(0x5B8)
        STORE8(r[A0], r[A1]);
        RUN(1);
        r[A0] += 1;
    RESUME(0x5C0)
        STORE8(r[A0], r[A1]);
        RUN(1);
        r[A0] += 1;
    RESUME(0x5C8)
        STORE8(r[A0], r[A1]);
        RUN(1);
        r[A0] += 1;
    RESUME(0x5D0)
        RUN(1);
        GOTO_IF(r[T1] == 0, 0x6E0);
    RESUME(0x5D4)
        RUN(1);
    RESUME(0x5D8)
        REPEAT(64, FILL_WORD)
        RUN(2);
        r[T1] -= 1;
        r[A0] += 256;
        GOTO_IF(r[T1] != 0, 0x5D8);
    RESUME(0x6E0)
        RUN(2);
        r[A2] = r[T2];
        GOTO_IF(r[T2] == 0, 0x6F0);
    RESUME(0x6E8)
        RUN(2);
        GOTO(0x554);
    RESUME(0x6F0)
        RUN(2);
        RETURN();
    ROUTINE_END
}
